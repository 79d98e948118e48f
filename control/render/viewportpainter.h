#pragma once

// The model seen through a paper-space VIEWPORT (kept as raw groups): its view centre, view height and
// twist angle map the model onto the viewport's rectangle on the sheet, clipped to that rectangle, and
// the model's entities are painted through the same painting routine as the model itself. Viewports
// that are off, the sheet's own viewport (id 1) and views that do not look straight down on the model
// show nothing (their frame is one of the entity's display parts). A viewport clipped by an entity of
// the sheet (a closed polyline, circle or ellipse) shows the model inside that entity; the model's
// entities on layers frozen in the viewport do not show through it.

#include "renderer.h"

#include <QPainter>
#include <QTransform>

#include <string>
#include <vector>

namespace cad {

struct RawGeom;

// What a viewport shows: where its model window lands on the sheet. `shows` is false for what shows nothing.
struct ViewportView {
    bool shows = false;
    QRectF sheet; // the viewport's rectangle on the sheet
    QTransform modelToSheet;
    std::string clipEntity; // handle of the sheet's entity that clips it, when not its rectangle
    std::vector<std::string> frozenLayers; // handles of the layers frozen in this viewport
};
ViewportView viewportView(const RawGeom &viewport);

// Paints the model through `viewport` (kind "VIEWPORT"), `sheetToScreen` mapping the sheet to pixels.
// A viewport reached while painting through another one (a hostile model space) paints nothing.
void paintViewport(QPainter &painter, const Document &doc, const ViewTransform &view,
                   const RenderOptions &options, const RawGeom &viewport, const QTransform &sheetToScreen);

} // namespace cad
