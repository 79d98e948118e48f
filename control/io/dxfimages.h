#pragma once

// A raster picture attached to a drawing, as standard readers expect it: an IMAGE entity (kept as raw
// groups, like IMAGEs read from files, with the frame the view draws) that refers to an IMAGEDEF
// object naming the picture's file. The IMAGEDEF lives among the drawing's kept objects, owned by the
// image dictionary ("ACAD_IMAGE_DICT" of the root dictionary), and the IMAGE and IMAGEDEF classes
// are declared. Handles added here are reserved for the drawing, so a save writes them as given.

#include "entity.h"

#include <QPointF>
#include <QSize>
#include <QString>
#include <memory>
#include <string>

namespace cad {

// The name a drawing stores for a picture file: relative to the drawing's folder when the picture lies
// in it or below it ("pictures/a.png"), else the absolute path; always absolute for a drawing without
// a file yet.
QString storedPicturePath(const QString &picture, const QString &drawingPath);

// The drawing's kept content with a definition of the picture (`fileName` as stored, `pixels` its
// size): the one that already names the same file is used again. `handle` receives the definition's
// handle. Null when the drawing already had it (nothing to change).
std::shared_ptr<const DrawingKeep> withImageDefinition(const DrawingKeep *keep, const QString &fileName,
                                                       const QSize &pixels, std::string *handle);

struct PicturePlacement {
    QPointF insertion;    // the lower left corner
    double width = 1;     // in drawing units; the height follows the picture's pixels
    double rotation = 0;  // degrees
};

// The IMAGE entity showing the definition `handle` of a picture `pixels` in size, placed as given,
// with its frame built for the view.
RawGeom pictureEntity(const std::string &handle, const QSize &pixels, const PicturePlacement &placement);

} // namespace cad
