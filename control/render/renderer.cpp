#include "renderer.h"

namespace cad {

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
    if (color.isIndex() && color.index() == 7)
        return contrastColor(background);
    return QColor(color.rgb());
}

void renderEntities(QPainter &, const Document &, const QVector<ObjectId> &, const ViewTransform &,
                    const RenderOptions &) {}

void renderEntityValues(QPainter &, const Document &, const QVector<Entity> &, const ViewTransform &,
                        const RenderOptions &) {}

void renderDrawing(QPainter &painter, const Document &doc, ObjectId owner, const ViewTransform &view,
                   const RenderOptions &options) {
    if (options.fillBackground)
        painter.fillRect(QRect(QPoint(0, 0), view.viewport()), options.background);
    renderEntities(painter, doc, doc.entities(owner), view, options);
}

QImage renderImage(const Document &doc, ObjectId owner, const QSize &size, const RenderOptions &options,
                   ViewTransform *usedView) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    ViewTransform view;
    view.setViewport(size);
    view.zoomToExtents(doc.extents(owner));
    QPainter painter(&image);
    renderDrawing(painter, doc, owner, view, options);
    painter.end();
    if (usedView)
        *usedView = view;
    return image;
}

} // namespace cad
