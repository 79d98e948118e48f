#pragma once

#include "document.h"

#include <QPointF>
#include <QRectF>
#include <QVector>
#include <functional>

// Which entities a pick or a window takes. Entities on layers that are locked, off or frozen are
// never taken. Pure logic over a document.
namespace selectionquery {

bool isPickable(const cad::Document &doc, const cad::Entity &entity);
// The topmost pickable entity within `tolerance` of the point that is `wanted` (any when empty);
// kNoObject when none.
cad::ObjectId pick(const cad::Document &doc, cad::ObjectId owner, const QPointF &point, double tolerance,
                   const std::function<bool(const cad::Entity &)> &wanted = {});
// The topmost pickable `wanted` entity near the point, else the topmost pickable one of any kind: a
// line under a hatch's edge is taken before the hatch by a command that wants a line.
cad::ObjectId pickPreferring(const cad::Document &doc, cad::ObjectId owner, const QPointF &point,
                             double tolerance, const std::function<bool(const cad::Entity &)> &wanted);
// A line or curve (line, arc, circle, ellipse, polyline, spline): what the commands that cut,
// lengthen, join, offset, divide or follow an object work on.
bool isCurve(const cad::Entity &entity);
// Window (wholly inside) or crossing (inside or touching), in id order.
QVector<cad::ObjectId> window(const cad::Document &doc, cad::ObjectId owner, const QRectF &rect,
                              bool crossing);

// A window dragged from `from` to `to` is a crossing window when it was dragged right to left.
inline bool isCrossing(const QPointF &from, const QPointF &to) {
    return to.x() < from.x();
}

// `current` with `ids` added (kept in the order they were first selected) or removed.
QVector<cad::ObjectId> combine(const QVector<cad::ObjectId> &current, const QVector<cad::ObjectId> &ids,
                               bool remove);

} // namespace selectionquery
