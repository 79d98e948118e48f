#pragma once

// The inside of the painting routine (renderer.h): paints entity values onto a QPainter in screen
// pixels, resolving ByLayer/ByBlock colours, linetypes and lineweights through the document, and
// expanding inserts and dimension pictures. Geometry is mapped to pixels here and drawn with an
// identity painter transform, so pens stay one pixel (cosmetic) whatever the zoom.

#include "blockexpansion.h"
#include "dimensionstyle.h"
#include "document.h"
#include "imagepainter.h"
#include "layerlookup.h"
#include "lineraster.h"
#include "renderer.h"
#include "textglyphs.h"
#include "textlayout.h"
#include "viewportpainter.h"

#include <QHash>
#include <QPen>
#include <QPolygonF>
#include <QTransform>

#include <array>
#include <utility>

namespace cad {

class EntityPainter {
  public:
    // `band` (screen pixels; empty for the whole view) is the part of the view this painter fills: texts
    // that cannot reach it are skipped. The painter's clip must keep the drawing inside it.
    EntityPainter(QPainter &painter, const Document &doc, const ViewTransform &view,
                  const RenderOptions &options, const QRect &band = QRect());
    ~EntityPainter();

    // A top-level entity of a layout (or a preview value): skipped when its layer is off or frozen.
    // `id` (may be kNoObject for values) lets the painter use the document's cached extents to cull.
    void paint(ObjectId id, const Entity &entity);
    // Paints through a mapping other than the view's (the model seen through a paper-space viewport,
    // turned by its twist); `visible` is the world box it shows.
    void setWorldToScreen(const QTransform &toScreen, const Extents &visible);

  private:
    // What an entity inside an insert inherits: the insert's layer (for entities on layer "0") and its
    // resolved colour, linetype and lineweight (for ByBlock).
    struct Context {
        const Layer *layer = nullptr;
        QColor color;
        QString linetype;
        int lineweight = Lineweight::Default;
        QTransform toScreen;
        int depth = 0;
    };

    void paintIn(const Entity &entity, const Context &context);
    const Layer *layerOf(const QString &name);
    const Linetype *linetypeOf(const QString &name);
    QColor colorOf(const EntityProps &props, const Layer *layer, const Context &context) const;
    QColor shownColor(const CadColor &color) const; // displayColor, remembered for the last few
    // The pen stays valid until the next call (it lives in a small cache of the last pens made).
    const QPen &penFor(const EntityProps &props, const Layer *layer, const Context &context,
                       const QColor &color);
    double tolerance(const QTransform &toScreen) const; // world units of the chord deviation allowed

    void polyline(const QVector<QPointF> &world, const QTransform &toScreen, const QPen &pen);
    // Draws m_screen (screen points) with the pen: straight into the image where it can, else the painter.
    void stroke(const QPen &pen);
    // center + u·cos t + v·sin t (world) for t from t0 over `sweep` radians, in as many chords as its
    // size on screen needs.
    void conic(const QPointF &center, const QPointF &u, const QPointF &v, double t0, double sweep,
               const QTransform &toScreen, const QPen &pen);
    // A polyline's vertices and bulge arcs, tessellated on screen into m_screen.
    void screenPolyline(const PolylineVertices &vertices, bool closed, const QTransform &toScreen);
    // The dimension style of a dimension or leader, with the entity's own overrides.
    DimensionStyle styleOf(const Entity &entity, const QString &name);
    // A polyline with widths: its segments' areas, mitred, and its thin segments as lines.
    void widePolyline(const PolylineGeom &polyline, const QTransform &toScreen, const QPen &pen);
    // A point entity at a screen position, in the figure and size of PDMODE and PDSIZE.
    void point(const QPointF &at, double scale, const QPen &pen);
    void polygon(const QVector<QPointF> &world, const QTransform &toScreen, const QColor &color);
    void text(const TextGeom &text, const QTransform &toScreen, const QColor &color);
    void mtext(const MTextGeom &text, const QTransform &toScreen, const QColor &color, const Layer *layer,
               const Context &context);
    // A laid out text in `color`; runs with a colour of their own resolve it on `layer` in `context`.
    void layout(const TextLayout &text, const QTransform &toScreen, const QColor &color, const Layer *layer,
                const Context &context);
    void textRun(const PlacedRun &run, const QTransform &frameToScreen, const QColor &color);
    // False when a screen rectangle lies wholly outside the band this painter fills.
    bool reachesBand(const QRectF &screen) const;
    // Whether a screen rectangle meets the view widened by `margin` pixels (false for NaN).
    bool meetsView(const QRectF &screen, double margin) const;
    // The pixels a screen rectangle that meets the view covers on it, as integers that cannot overflow.
    QRect pixelsOnView(const QRectF &screen) const;
    void hatch(const HatchGeom &hatch, const QTransform &toScreen, const QPen &pen);
    static Context innerContext(const EntityProps &props, const Layer *layer, const Context &context,
                                const QColor &color, const QTransform &toScreen);
    // The display parts and rays of an entity kept as raw groups.
    void rawParts(const RawGeom &raw, const EntityProps &props, const Layer *layer, const Context &context,
                  const QColor &color);
    // Paints a block's content; the caller has entered it on m_path.
    void block(ObjectId blockId, const QTransform &blockToOwner, const EntityProps &props, const Layer *layer,
               const Context &context, const QColor &color);

    QPainter &m_painter;
    const Document &m_doc;
    const ViewTransform &m_view;
    const RenderOptions &m_options;
    Context m_top;
    BlockPath m_path; // the way into blocks of the top-level entity being painted
    Extents m_visible;
    QRect m_band;
    QColor m_contrast;
    TextGlyphs m_text;
    int m_pointMode = 0;
    double m_pointSize = 0;
    LayerLookup m_layerLookup{m_doc};
    QHash<QString, const Linetype *> m_linetypes;
    QHash<QString, DimensionStyle> m_dimensionStyles; // by name, as the drawing holds them
    ImagePainter m_images{m_painter, m_doc, m_options};
    ViewportLookup m_viewports{m_doc};
    LineRaster m_raster;
    QPolygonF m_screen; // reused for every curve and polyline: no allocation per entity
    // The last pens made, by what they are made of: most entities repeat one of a few.
    struct PenEntry {
        QRgb rgba = 0;
        double width = 0;
        const Linetype *linetype = nullptr;
        double unit = 0;
        QPen pen;
    };
    std::array<PenEntry, 16> m_pens;
    mutable std::array<std::pair<CadColor, QColor>, 16> m_colors;
    mutable int m_colorCount = 0, m_nextColor = 0;
    int m_penCount = 0, m_nextPen = 0;
    enum class LinetypeKind { Own, ByLayer, ByBlock };
    QString m_kindOf; // the linetype string whose kind m_kind is
    LinetypeKind m_kind = LinetypeKind::Own;
    QString m_lastLinetypeName;
    const Linetype *m_lastLinetype = nullptr;
};

} // namespace cad
