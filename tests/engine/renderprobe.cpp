/*
 * Turns rendered images into numbers that tests can check. renderAlone sets up the caller's view
 * and draws one entity with it; toPixels then maps world boxes through that same view, so the
 * expected place can be compared with what drawnExtent or drawnPixels finds.
 */
#include "renderprobe.h"

#include "renderer.h"

#include <QPainter>

using namespace cad;

QRect drawnExtent(const QImage &image, const QColor &background) {
    const QRgb bg = background.rgb();
    // Inverted start values: the first differing pixel sets all four edges, and a right edge still
    // at -1 means there was none.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        // Reads four bytes per pixel, so the image must have a 32-bit format such as the RGB32 of
        // renderAlone.
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] != bg) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

int drawnPixels(const QImage &image, const QRect &area, const QColor &background) {
    int n = 0;
    // Cut to the image so that no pixel outside it is read; without overlap the loops do not run
    // and the count is 0.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += image.pixel(x, y) != background.rgb();
    return n;
}

QRect toPixels(const ViewTransform &view, const QRectF &world) {
    const QPointF a = view.toScreen(world.topLeft()), b = view.toScreen(world.bottomRight());
    // Screen y runs downwards, so the mapped corners can come out swapped until normalized.
    // Aligning rounds outwards: 10.2 to 19.5 becomes 10 to 20.
    return QRectF(a, b).normalized().toAlignedRect();
}

QRect toPixels(const ViewTransform &view, const Extents &e) {
    return toPixels(view, QRectF(QPointF(e.minX, e.minY), QPointF(e.maxX, e.maxY)));
}

Extents around(const QPointF &centre, double half) {
    Extents e;
    e.add(centre - QPointF(half, half));
    e.add(centre + QPointF(half, half));
    return e;
}

QImage renderAlone(const Document &doc, ObjectId id, const Extents &window, ViewTransform *view,
                   const QColor &canvas) {
    view->setViewport(QSize(800, 800));
    view->zoomToExtents(window, 0);
    const RenderOptions options = RenderOptions::fromDocument(doc, kProbeBackground);
    QImage image(view->viewport(), QImage::Format_RGB32);
    // Only the starting colour changes with `canvas`; the options keep the probe background.
    image.fill(canvas.isValid() ? canvas : options.background);
    QPainter painter(&image);
    renderEntities(painter, doc, {id}, *view, options);
    painter.end();
    return image;
}

ObjectId entityOnLayer(const Document &doc, const QString &layer) {
    ObjectId found = kNoObject;
    doc.forEachEntity(doc.modelSpace(), [&](ObjectId id, const Entity &e) {
        if (e.props->layer == layer)
            found = id;
    });
    return found;
}
