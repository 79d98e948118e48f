#pragma once

// The painting routine spread over the cores: the view is cut into horizontal bands, each painted on a
// pool thread by its own painter and EntityPainter over the same const Document, then copied into its
// rows of the one image. Every band paints the entities that may reach it on an image the size of the
// whole view, so lines are clipped and stepped exactly as in one pass: the result equals renderDrawing's,
// pixel for pixel.

#include "renderer.h"

namespace cad {

// Paints the owner's entities (and the background) into `image`, whose size is the view's viewport.
// Images that do not fit the banded path (another size, a device pixel ratio, a format that is not
// 32-bit) are painted in one pass. The document must not change meanwhile. `bandCount` 0 picks the
// number from the cores.
void renderDrawingInBands(QImage &image, const Document &doc, ObjectId owner, const ViewTransform &view,
                          const RenderOptions &options, int bandCount = 0);

// Fills the document's lazily computed extents and block summaries that painting a top-level entity
// reads, so that painters on several threads only ever read the document.
void prepareConcurrentPainting(const Document &doc, ObjectId id, const Entity &entity);

} // namespace cad
