/*
 * Filters what the document finds near a point or in a rectangle by the state of the layers, and
 * merges the ids into a selection. Picks and windows both go through `isPickable`, so a rule added
 * there holds for both.
 */
#include "selectionquery.h"

namespace selectionquery {

bool isPickable(const cad::Document &doc, const cad::Entity &entity) {
    const cad::Layer *layer = doc.layerByName(entity.props->layer);
    // An entity whose layer name is not in the document stays pickable.
    return !layer || (layer->on && !layer->frozen && !layer->locked);
}

cad::ObjectId pick(const cad::Document &doc, cad::ObjectId owner, const QPointF &point, double tolerance,
                   const std::function<bool(const cad::Entity &)> &wanted) {
    // The first candidate that passes wins, so the order in which the document returns them
    // decides what is on top.
    for (cad::ObjectId id : doc.entitiesNear(owner, point, tolerance)) {
        const cad::Entity *e = doc.entity(id);
        if (e && isPickable(doc, *e) && (!wanted || wanted(*e)))
            return id;
    }
    return cad::kNoObject;
}

cad::ObjectId pickPreferring(const cad::Document &doc, cad::ObjectId owner, const QPointF &point,
                             double tolerance, const std::function<bool(const cad::Entity &)> &wanted) {
    const cad::ObjectId preferred = wanted ? pick(doc, owner, point, tolerance, wanted) : cad::kNoObject;
    // This relies on `kNoObject` converting to false; without a `wanted` test the first search is
    // skipped.
    return preferred ? preferred : pick(doc, owner, point, tolerance);
}

bool isCurve(const cad::Entity &entity) {
    return entity.as<cad::LineGeom>() || entity.as<cad::ArcGeom>() || entity.as<cad::CircleGeom>() ||
           entity.as<cad::EllipseGeom>() || entity.as<cad::PolylineGeom>() || entity.as<cad::SplineGeom>();
}

QVector<cad::ObjectId> window(const cad::Document &doc, cad::ObjectId owner, const QRectF &rect,
                              bool crossing) {
    const QVector<cad::ObjectId> found = crossing ? doc.entitiesCrossing(owner, rect.normalized())
                                                  : doc.entitiesInside(owner, rect.normalized());
    QVector<cad::ObjectId> out;
    for (cad::ObjectId id : found) {
        const cad::Entity *e = doc.entity(id);
        if (e && isPickable(doc, *e))
            out.append(id);
    }
    return out;
}

// Adding 3, 4 to 1, 2, 3 gives 1, 2, 3, 4, and removing them gives 1, 2. Ids already present are
// not added twice, and removing an id that is not selected changes nothing.
QVector<cad::ObjectId> combine(const QVector<cad::ObjectId> &current, const QVector<cad::ObjectId> &ids,
                               bool remove) {
    QVector<cad::ObjectId> out;
    if (remove) {
        for (cad::ObjectId id : current) {
            if (!ids.contains(id))
                out.append(id);
        }
        return out;
    }
    out = current;
    for (cad::ObjectId id : ids) {
        if (!out.contains(id))
            out.append(id);
    }
    return out;
}

} // namespace selectionquery
