/*
 * Turns the raw groups of a viewport into a model-to-sheet transform and a clip, then paints the
 * model entities that fall inside it. paintViewport drives the work: viewportView decodes the
 * groups, the caller's sheet-to-screen transform is appended, and ViewportLookup resolves the
 * handles of the clipping entity and the frozen layers. The lookup builds each index at its first
 * use and does not refresh it, so one instance must not outlive changes to the document's handles.
 */
#include "viewportpainter.h"

#include "curves.h"
#include "entitypainter.h"

#include <QPainterPath>
#include <QSet>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace cad {

namespace {

constexpr long kViewportOff = 0x20000; // status flags (90)
constexpr long kClippedByEntity = 0x10000;

// Lets handles that differ only in case meet under one key, so "2f" finds "2F". The cast is needed
// because toupper is undefined for negative char values.
std::string upperHandle(const std::string &handle) {
    std::string out = handle;
    for (char &c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

QPolygonF ViewportLookup::clipOutline(const std::string &handle) {
    if (!m_clipsIndexed) {
        // Set before the walk, so sheets without a single clipping entity are not walked again at
        // each call.
        m_clipsIndexed = true;
        for (ObjectId layout : m_doc.layouts()) {
            if (layout == m_doc.modelSpace())
                continue;
            m_doc.forEachEntity(layout, [&](ObjectId id, const Entity &e) {
                const auto *pl = e.as<PolylineGeom>();
                // Only shapes that can be turned into a closed outline below are indexed; an open
                // polyline is not found, and its viewport falls back to the rectangle.
                if (e.keep.hasHandle() && ((pl && pl->closed) || e.as<CircleGeom>() || e.as<EllipseGeom>()))
                    m_clips.emplace(upperHandle(e.keep.handle()), id); // the first of a handle counts
            });
        }
    }
    const auto found = m_clips.find(upperHandle(handle));
    const Entity *e = found == m_clips.end() ? nullptr : m_doc.entity(found->second);
    if (!e)
        return {};
    const Extents box = m_doc.entityExtents(found->second);
    // Curves may deviate by a thousandth of the larger side: a 200 by 100 box gives 0.2 sheet
    // units. The floor keeps the tolerance above zero for an entity without size.
    const double tolerance = 1e-3 * std::max({1e-9, box.width(), box.height()});
    QVector<QPointF> points;
    if (const auto *pl = e->as<PolylineGeom>())
        points = polylinePoints(*pl, tolerance);
    else if (const auto *c = e->as<CircleGeom>())
        appendArc(points, c->center, c->radius, 0, 360, tolerance);
    else if (const auto *el = e->as<EllipseGeom>())
        appendEllipse(points, *el, tolerance);
    // Fewer than three points enclose no area. The empty result makes paintViewport clip to the
    // viewport's rectangle.
    return points.size() >= 3 ? QPolygonF(points) : QPolygonF();
}

QSet<QString> ViewportLookup::layerNames(const std::vector<std::string> &handles) {
    QSet<QString> names;
    const DrawingKeep *keep = m_doc.drawingKeep();
    if (!keep || handles.empty())
        return names;
    if (!m_layersIndexed) {
        m_layersIndexed = true;
        static const std::string prefix = "LAYER\t";
        // The kept handles are keyed by kind and name, so "LAYER\twalls" yields the name "walls";
        // keys of other kinds are passed over. The index runs the other way, from handle to name.
        for (const auto &[key, handle] : keep->handles)
            if (key.compare(0, prefix.size(), prefix) == 0)
                m_layers.emplace(upperHandle(handle), QString::fromUtf8(key.c_str() + prefix.size()));
    }
    for (const std::string &frozen : handles) {
        const auto found = m_layers.find(upperHandle(frozen));
        if (found != m_layers.end())
            names.insert(found->second);
    }
    return names;
}

// Only the first record is read. A missing group keeps its default: status on, looking straight
// down, no twist; a missing width, height or view height stays 0 and so shows nothing.
ViewportView viewportView(const RawGeom &raw) {
    ViewportView out;
    if (!raw.records || raw.records->empty())
        return out;
    QPointF centre, viewCentre, target;
    double width = 0, height = 0, viewHeight = 0, twist = 0;
    double direction[3] = {0, 0, 1};
    long status = 1, id = 0, flags = 0;
    for (const RawGroup &g : raw.records->front().groups) {
        if (g.code == 340)
            out.clipEntity = g.value;
        else if (g.code == 331)
            out.frozenLayers.push_back(g.value);
        const double v = finiteGroupReal(g.value);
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
    // The sideways parts are measured against the z part, so the length of the direction does not
    // matter: (0, 0, 5) passes, while (0, 0, -1) and (1, 0, 1) do not.
    const bool fromAbove = direction[2] > 0 && std::abs(direction[0]) < 1e-9 * direction[2] &&
                           std::abs(direction[1]) < 1e-9 * direction[2];
    // The negated comparisons reject zero and negative sizes, and view height must be positive
    // before it is divided by.
    if (id == 1 || status == 0 || (flags & kViewportOff) || !fromAbove || !(width > 0) || !(height > 0) ||
        !(viewHeight > 0))
        return out;
    // A viewport 100 high that shows 50 model units gives k = 2. A tiny view height can overflow
    // the quotient, hence the check that follows.
    const double k = height / viewHeight; // sheet units per model unit
    if (!std::isfinite(k) || k <= 0)
        return out;
    // Model to the display plane (the target at its origin, turned by the twist), then onto the sheet.
    QTransform turn;
    turn.rotate(twist);
    // QTransform products apply from left to right, so this order matters. With no target or
    // twist, view centre (10, 0), k = 2 and sheet centre (100, 50), model point (15, 0) goes to
    // (5, 0), (10, 0) and then (110, 50).
    out.modelToSheet = QTransform::fromTranslate(-target.x(), -target.y()) * turn *
                       QTransform::fromTranslate(-viewCentre.x(), -viewCentre.y()) *
                       QTransform::fromScale(k, k) * QTransform::fromTranslate(centre.x(), centre.y());
    out.sheet = QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height);
    // A clip handle counts only when the flag says so; otherwise the rectangle clips.
    if (!(flags & kClippedByEntity))
        out.clipEntity.clear();
    out.shows = true;
    return out;
}

void paintViewport(QPainter &painter, const Document &doc, const ViewTransform &view,
                   const RenderOptions &options, const RawGeom &raw, const QTransform &sheetToScreen,
                   ViewportLookup &lookup) {
    // Counts per thread, so that viewports painted on several threads do not shut each other out.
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
    // Cut to the window, so that a viewport scrolled out of sight ends here, before any model
    // entity is looked at.
    const QRectF onScreen =
        sheetToScreen.mapRect(vp.sheet).intersected(QRectF(QPointF(0, 0), QSizeF(view.viewport())));
    if (onScreen.isEmpty())
        return;
    Extents visible;
    // Under a twist the window is a turned rectangle in the model, so each corner is mapped and
    // the upright box around them is taken. It may be larger than the window; the clip removes the
    // excess.
    for (const QPointF &corner : QPolygonF(onScreen))
        visible.add(toModel.map(corner));

    ++depth;
    painter.save();
    // The clip path below is already in pixels, so a transform left on the painter would map it
    // twice.
    painter.resetTransform();
    QPainterPath clip;
    const QPolygonF outline = vp.clipEntity.empty() ? QPolygonF() : lookup.clipOutline(vp.clipEntity);
    clip.addPolygon(sheetToScreen.map(outline.isEmpty() ? QPolygonF(vp.sheet) : outline));
    clip.closeSubpath();
    // Intersecting keeps a clip the caller has set, instead of replacing it.
    painter.setClipPath(clip, Qt::IntersectClip);
    const QSet<QString> frozen = lookup.layerNames(vp.frozenLayers);
    {
        // The scale and size of this view only decide point sizes and what is too small to draw.
        const ViewTransform model(
            view.viewport(),
            toModel.map(QPointF(view.viewport().width() / 2.0, view.viewport().height() / 2.0)),
            std::sqrt(std::abs(toScreen.determinant())));
        EntityPainter entities(painter, doc, model, options);
        // A ViewTransform cannot hold a twist, so the full mapping is handed over separately. The
        // scale given above is the root of the determinant: 3 pixels per unit with y flipped gives
        // -9, hence 3.
        entities.setWorldToScreen(toScreen, visible);
        // Only what the model window can show: many viewports over a large model each paint their part.
        for (ObjectId id : doc.entitiesToPaint(doc.modelSpace(), visible)) {
            const Entity *entity = doc.entity(id);
            if (entity && (frozen.isEmpty() || !frozen.contains(entity->props->layer.toCaseFolded())))
                entities.paint(id, *entity);
        }
    }
    painter.restore();
    --depth;
}

} // namespace cad
