#include "viewportpainter.h"

#include "entitypainter.h"

#include <QPainterPath>

#include <charconv>
#include <cmath>

namespace cad {

namespace {

constexpr long kViewportOff = 0x20000; // status flag (90)

double toReal(const std::string &s) {
    const char *b = s.data(), *e = b + s.size();
    while (b < e && (*b == ' ' || *b == '+'))
        ++b;
    double v = 0;
    std::from_chars(b, e, v);
    return std::isfinite(v) ? v : 0;
}

} // namespace

ViewportView viewportView(const RawGeom &raw) {
    ViewportView out;
    if (!raw.records || raw.records->empty())
        return out;
    QPointF centre, viewCentre, target;
    double width = 0, height = 0, viewHeight = 0, twist = 0;
    double direction[3] = {0, 0, 1};
    long status = 1, id = 0, flags = 0;
    for (const RawGroup &g : raw.records->front().groups) {
        const double v = toReal(g.value);
        switch (g.code) {
        case 10:
            centre.setX(v);
            break;
        case 20:
            centre.setY(v);
            break;
        case 12:
            viewCentre.setX(v);
            break;
        case 22:
            viewCentre.setY(v);
            break;
        case 17:
            target.setX(v);
            break;
        case 27:
            target.setY(v);
            break;
        case 16:
            direction[0] = v;
            break;
        case 26:
            direction[1] = v;
            break;
        case 36:
            direction[2] = v;
            break;
        case 40:
            width = v;
            break;
        case 41:
            height = v;
            break;
        case 45:
            viewHeight = v;
            break;
        case 51:
            twist = v;
            break;
        case 68:
            status = long(v);
            break;
        case 69:
            id = long(v);
            break;
        case 90:
            flags = long(v);
            break;
        default:
            break;
        }
    }
    const bool fromAbove = direction[2] > 0 && std::abs(direction[0]) < 1e-9 * direction[2] &&
                           std::abs(direction[1]) < 1e-9 * direction[2];
    if (id == 1 || status == 0 || (flags & kViewportOff) || !fromAbove || !(width > 0) || !(height > 0) ||
        !(viewHeight > 0))
        return out;
    const double k = height / viewHeight; // sheet units per model unit
    if (!std::isfinite(k) || k <= 0)
        return out;
    // Model to the display plane (the target at its origin, turned by the twist), then onto the sheet.
    QTransform turn;
    turn.rotate(twist);
    out.modelToSheet = QTransform::fromTranslate(-target.x(), -target.y()) * turn *
                       QTransform::fromTranslate(-viewCentre.x(), -viewCentre.y()) *
                       QTransform::fromScale(k, k) * QTransform::fromTranslate(centre.x(), centre.y());
    out.sheet = QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height);
    out.shows = true;
    return out;
}

void paintViewport(QPainter &painter, const Document &doc, const ViewTransform &view,
                   const RenderOptions &options, const RawGeom &raw, const QTransform &sheetToScreen) {
    static thread_local int depth = 0;
    if (depth > 0)
        return;
    const ViewportView vp = viewportView(raw);
    if (!vp.shows)
        return;
    const QTransform toScreen = vp.modelToSheet * sheetToScreen;
    bool invertible = false;
    const QTransform toModel = toScreen.inverted(&invertible);
    if (!invertible)
        return;
    const QRectF onScreen =
        sheetToScreen.mapRect(vp.sheet).intersected(QRectF(QPointF(0, 0), QSizeF(view.viewport())));
    if (onScreen.isEmpty())
        return;
    Extents visible;
    for (const QPointF &corner : QPolygonF(onScreen))
        visible.add(toModel.map(corner));

    ++depth;
    painter.save();
    painter.resetTransform();
    QPainterPath clip;
    clip.addPolygon(sheetToScreen.map(QPolygonF(vp.sheet)));
    painter.setClipPath(clip, Qt::IntersectClip);
    {
        // The scale and size of this view only decide point sizes and what is too small to draw.
        const ViewTransform model(
            view.viewport(),
            toModel.map(QPointF(view.viewport().width() / 2.0, view.viewport().height() / 2.0)),
            std::sqrt(std::abs(toScreen.determinant())));
        EntityPainter entities(painter, doc, model, options);
        entities.setWorldToScreen(toScreen, visible);
        doc.forEachEntity(doc.modelSpace(),
                          [&](ObjectId id, const Entity &entity) { entities.paint(id, entity); });
    }
    painter.restore();
    --depth;
}

} // namespace cad
