#pragma once

#include "fileparam.h"

#include <QString>
#include <QStringList>

class DrawWidget;
class QWidget;

// Helpers for the drawing-view tests: drawings made with ezdxf and the view's engine widgets.
namespace ViewFixture {

// A drawing with one LINE (0,0)-(100,50) and one CIRCLE at (50,50) r 20 in model space and the
// paper layouts `layouts` (ezdxf always adds "Layout1"). Returns "" on success, else the error.
QString writeDrawing(const QString &path, const QStringList &layouts = {});

// What ezdxf reads from a saved file: one line per entity "TYPE layer" with its main points, then
// "layer NAME off|on" for each layer, then "layouts ..." in tab order. `error` gets what failed.
QString ezdxfSummary(const QString &path, QString *error);

// The widget that receives keys typed into the drawing (the engine's own view).
QWidget *keyTarget(DrawWidget *view);

// A record of a local file as the main window builds it.
FileParam recordFor(const QString &path);

// Waits until the control has reported that it is ready (its first event after creation).
bool waitUntilReady(DrawWidget *view);

} // namespace ViewFixture
