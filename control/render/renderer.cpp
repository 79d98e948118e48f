/*
 * Paints a whole drawing, a list of ids or loose entity values, and holds the colour rules that
 * keep entities visible on the background. The functions that take a painter each build one
 * EntityPainter and feed it entities in turn. renderImage instead makes its own image, fits the
 * view to the owner's extents and hands the work to the band renderer.
 */
#include "renderer.h"

#include "bandrenderer.h"
#include "bulkimage.h"
#include "entitypainter.h"

#include <cstdlib>

namespace cad {

namespace {
constexpr int kTooCloseToBackground = 24; // sum of the channel differences
} // namespace

RenderOptions RenderOptions::fromDocument(const Document &doc, const QColor &background) {
    RenderOptions o;
    o.background = background;
    o.ltscale = doc.variable(QStringLiteral("LTSCALE")).toDouble();
    o.showLineweights = doc.variable(QStringLiteral("LWDISPLAY")).toInt() != 0;
    return o;
}

QColor contrastColor(const QColor &background) {
    return background.lightnessF() > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

QColor displayColor(const CadColor &color, const QColor &background) {
    // Index 7 has no fixed colour here: it takes the contrast colour whatever its own rgb says.
    if (color.isIndex() && color.index() == 7)
        return contrastColor(background);
    const QColor shown(color.rgb());
    // A colour (nearly) the background's would vanish: show it in the contrast colour instead.
    const int distance = std::abs(shown.red() - background.red()) +
                         std::abs(shown.green() - background.green()) +
                         std::abs(shown.blue() - background.blue());
    // On background (30, 30, 30) the colour (25, 35, 30) differs by 10 and turns white, while a
    // difference of exactly 24 keeps its own colour.
    return distance < kTooCloseToBackground ? contrastColor(background) : shown;
}

void renderEntities(QPainter &painter, const Document &doc, const QVector<ObjectId> &ids,
                    const ViewTransform &view, const RenderOptions &options) {
    EntityPainter entities(painter, doc, view, options);
    for (ObjectId id : ids) {
        // An id for which the document returns no entity is skipped, and the rest are still
        // painted.
        if (const Entity *entity = doc.entity(id))
            entities.paint(id, *entity);
    }
}

void renderEntityValues(QPainter &painter, const Document &doc, const QVector<Entity> &values,
                        const ViewTransform &view, const RenderOptions &options) {
    EntityPainter entities(painter, doc, view, options);
    // The values come without ids, so each is painted as kNoObject.
    for (const Entity &entity : values)
        entities.paint(kNoObject, entity);
}

void renderDrawing(QPainter &painter, const Document &doc, ObjectId owner, const ViewTransform &view,
                   const RenderOptions &options) {
    if (options.fillBackground)
        painter.fillRect(QRect(QPoint(0, 0), view.viewport()), options.background);
    EntityPainter entities(painter, doc, view, options);
    doc.forEachEntity(owner, [&](ObjectId id, const Entity &entity) { entities.paint(id, entity); });
}

QImage renderImage(const Document &doc, ObjectId owner, const QSize &size, const RenderOptions &options,
                   ViewTransform *usedView) {
    QImage image = bulkImage(size, QImage::Format_ARGB32_Premultiplied);
    ViewTransform view;
    // The viewport is set before the zoom, so that the extents are fitted to this image's size.
    view.setViewport(size);
    view.zoomToExtents(doc.extents(owner));
    renderDrawingInBands(image, doc, owner, view, options);
    if (usedView)
        *usedView = view;
    return image;
}

} // namespace cad
