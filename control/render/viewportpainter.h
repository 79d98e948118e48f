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

#include <QSet>
#include <QString>

#include <string>
#include <unordered_map>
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

// What viewports look up by handle (the sheet entities that clip them, the layers frozen in them), each
// found through an index made in one pass at the first look-up: a sheet of thousands of viewports never
// walks every sheet entity or layer once per viewport.
class ViewportLookup {
  public:
    explicit ViewportLookup(const Document &doc) : m_doc(doc) {}
    // The outline (sheet units) of the paper layouts' entity with this handle, when it is a closed
    // polyline, circle or ellipse; empty otherwise.
    QPolygonF clipOutline(const std::string &handle);
    // The case-folded names of the layers with these handles.
    QSet<QString> layerNames(const std::vector<std::string> &handles);

  private:
    const Document &m_doc;
    bool m_clipsIndexed = false, m_layersIndexed = false;
    std::unordered_map<std::string, ObjectId> m_clips;   // by upper-case handle
    std::unordered_map<std::string, QString> m_layers;   // by upper-case handle
};

// Paints the model through `viewport` (kind "VIEWPORT"), `sheetToScreen` mapping the sheet to pixels.
// A viewport reached while painting through another one (a hostile model space) paints nothing.
void paintViewport(QPainter &painter, const Document &doc, const ViewTransform &view,
                   const RenderOptions &options, const RawGeom &viewport, const QTransform &sheetToScreen,
                   ViewportLookup &lookup);

} // namespace cad
