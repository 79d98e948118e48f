#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class DrawWidget;

// Real drawings for the property and layer panels: made with ezdxf, opened in a drawing view on
// the real engine, selected the way a user selects, saved by the engine and read back with ezdxf.
namespace RibbonDrawing {

// Runs `body` with `doc` = ezdxf.new('R2010', setup=True) (the standard linetypes, no layer but
// "0") and `msp` its model space, then saves it as `path`. Returns "" on success, else the error.
QString write(const QString &path, const QString &body);

// A shown drawing view with the file open (the engine made current by the view). Null on failure.
std::unique_ptr<DrawWidget> open(const QString &path);

// Drags a window over the whole view from left to right: every object wholly in view is selected.
void selectAll(DrawWidget *view);

// Saves the view's drawing to `path` through the engine and reads it back with ezdxf: one line
// per model-space object "TYPE layer=L color=N rgb=R,G,B|- linetype=LT lw=N", one line per layer
// "layer NAME on|off frozen|thawed locked|unlocked color=N|* rgb=R,G,B|-" (* with a true colour), then
// "clayer NAME". An empty list when the save or the read failed (`error` says why).
QStringList saved(DrawWidget *view, const QString &path, QString *error);

// The lines of `summary` that start with `prefix` ("LINE", "layer Walls ").
QStringList linesStartingWith(const QStringList &summary, const QString &prefix);

} // namespace RibbonDrawing
