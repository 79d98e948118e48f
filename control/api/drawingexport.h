#pragma once

#include "document.h"
#include "renderer.h"

#include <QString>

// Writes a layout of a drawing, zoomed to its extents, to a file through the engine's painting
// routine: a PDF page or a JPEG image. The file is replaced only when it was written whole.
namespace DrawingExport {

cad::Status writePdf(const cad::Document &doc, cad::ObjectId layout, const cad::RenderOptions &options,
                     const QString &path);
cad::Status writeJpg(const cad::Document &doc, cad::ObjectId layout, const cad::RenderOptions &options,
                     const QString &path);

} // namespace DrawingExport
