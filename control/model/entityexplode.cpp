/*
 * Replaces one compound entity with simpler, independent ones. explodeEntity picks a helper by
 * geometry type, the helper appends to a local list, and that list reaches the caller only when
 * the helper reports success, so a helper may fail halfway through. Polyline pieces copy the
 * polyline's properties, while block pieces are transformed once per array cell and have their
 * properties settled by propsInInsert.
 */
#include "entityexplode.h"

#include "blockexpansion.h"
#include "curves.h"
#include "document.h"
#include "entitygeometry.h"
#include "entitytransform.h"

#include <cmath>

namespace cad {

namespace {

Status explodePolyline(const Entity &entity, const PolylineGeom &pl, QVector<Entity> *out) {
    const PolylineVertices &v = pl.vertices;
    // A closed polyline has one more segment, from the last vertex back to the first, which the
    // modulo below reaches: 4 vertices give 4 segments closed and 3 open. With no vertices the
    // loop does not run, so the modulo never divides by zero.
    const int segments = pl.closed ? v.size() : v.size() - 1;
    for (int i = 0; i < segments; ++i) {
        const PolylineVertex &a = v[i];
        const PolylineVertex &b = v[(i + 1) % v.size()];
        if (a.point == b.point)
            continue;
        Entity piece;
        piece.props = entity.props;
        ArcGeom arc;
        // A bulged segment for which bulgeArc returns false becomes the straight line between its
        // end points.
        if (a.bulge != 0 &&
            bulgeArc(a.point, b.point, a.bulge, &arc.center, &arc.radius, &arc.startAngle, &arc.endAngle)) {
            arc.startAngle = normalizedDegrees(arc.startAngle);
            arc.endAngle = normalizedDegrees(arc.endAngle);
            piece.geom = arc;
        } else {
            piece.geom = LineGeom{a.point, b.point};
        }
        out->append(piece);
    }
    if (out->isEmpty())
        return Status::failure(QStringLiteral("多段线没有可以分解的线段"));
    return Status::success();
}

Status explodeInsert(const Entity &entity, const InsertGeom &g, const Document &doc, QVector<Entity> *out) {
    const ObjectId blockId = doc.blockId(g.block);
    const Block *block = doc.block(blockId);
    if (!block)
        return Status::failure(QStringLiteral("块“%1”不存在，无法分解").arg(g.block));
    // Magnitudes are compared, so a mirrored insert passes: 2 and -2 differ by 0, whereas 2 and
    // 2.1 differ by 0.1, far over the limit of 2.1e-9. The limit grows with the larger factor, so
    // it absorbs rounding at any scale.
    if (std::abs(std::abs(g.scaleX) - std::abs(g.scaleY)) >
        1e-9 * std::max(std::abs(g.scaleX), std::abs(g.scaleY)))
        return Status::failure(QStringLiteral("无法分解 X、Y 比例不同的块参照“%1”").arg(g.block));
    // One level comes out, so the copies of the block's own entities are what the budget weighs (each
    // copy at least one: walking the copies of an empty block costs too).
    if (referenceCopies(entity) * std::max(1, doc.entityCount(blockId)) > kMaxInsertExpansion)
        return Status::failure(QStringLiteral("块参照“%1”分解后的对象过多，无法分解").arg(g.block));
    const QVector<ObjectId> inner = doc.entities(blockId);
    for (int c = 0; c < std::max(1, g.columns); ++c) {
        for (int r = 0; r < std::max(1, g.rows); ++r) {
            const Transform2D t = Transform2D::fromQTransform(insertTransform(g, block->basePoint, c, r));
            if (!t.isValid())
                return Status::failure(QStringLiteral("块参照“%1”的比例无效，无法分解").arg(g.block));
            for (ObjectId id : inner) {
                const Entity *sub = doc.entity(id);
                if (!sub || sub->type() == EntityType::AttributeDefinition)
                    continue;
                Entity piece = transformed(*sub, t);
                piece.props = propsInInsert(*sub->props, *entity.props);
                out->append(piece);
            }
        }
    }
    for (const Attribute &a : g.attributes) {
        if (a.geom.flags & 1) // invisible: showing it now would change the picture
            continue;
        Entity text;
        // The attribute's text is taken as stored, without the cell transform, and once per insert
        // rather than once per cell.
        text.props = propsInInsert(*a.props, *entity.props);
        text.geom = a.geom.text;
        out->append(text);
    }
    return Status::success();
}

} // namespace

// The four properties are settled independently of each other; one that names its own value stays
// as the block's entity has it.
EntityProps propsInInsert(const EntityProps &own, const EntityProps &insert) {
    EntityProps p = own;
    if (own.layer == QLatin1String("0"))
        p.layer = insert.layer;
    if (own.color.isByBlock())
        p.color = insert.color;
    if (own.linetype.compare(QLatin1String("ByBlock"), Qt::CaseInsensitive) == 0)
        p.linetype = insert.linetype;
    if (own.lineweight == Lineweight::ByBlock)
        p.lineweight = insert.lineweight;
    return p;
}

Status explodeEntity(const Entity &entity, const Document &doc, QVector<Entity> *pieces) {
    QVector<Entity> out;
    Status status;
    if (const auto *pl = entity.as<PolylineGeom>())
        status = explodePolyline(entity, *pl, &out);
    else if (const auto *insert = entity.as<InsertGeom>())
        status = explodeInsert(entity, *insert, doc, &out);
    else
        return Status::failure(
            QStringLiteral("无法分解该对象（%1）：只能分解多段线和块参照").arg(entityTypeName(entity)));
    if (status)
        *pieces = out;
    return status;
}

} // namespace cad
