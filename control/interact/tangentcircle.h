#pragma once

#include "entity.h"

#include <QPointF>
#include <optional>

// Circles tangent to two objects with a given radius, as a drafting program's "tangent, tangent,
// radius" makes them. Pure logic.
namespace tangentcircle {

// What a circle can touch: an endless line (a line, a straight polyline segment) or a circle (a
// circle, an arc, an arc segment of a polyline: their whole circle).
struct Touched {
    bool isLine = true;
    QPointF point;            // line: a point on it; circle: the centre
    QPointF direction{1, 0};  // line: its unit direction
    double radius = 0;        // circle
};

// What of `entity` a circle touches when it is picked at `pick` (a polyline: the segment nearest
// the pick). Nothing for other kinds and for objects without size.
std::optional<Touched> touchedOf(const cad::Entity &entity, const QPointF &pick);

// The circle of `radius` tangent to both objects whose points of tangency lie nearest the picks
// (summed distance); nothing when no such circle exists.
std::optional<cad::CircleGeom> tangentCircle(const Touched &first, const QPointF &firstPick, const Touched &second,
                                             const QPointF &secondPick, double radius);

} // namespace tangentcircle
