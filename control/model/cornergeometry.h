#pragma once

// Corners between two objects: the geometry behind fillet and chamfer. Pure logic.
//
// Each side of a corner is an object and the point it was picked at: the pick says which part of the
// object stays (the part on the pick's side of the corner) and, on a polyline, which segment takes
// part. Lines and polyline end segments are lengthened to the corner where they fall short of it.

#include "entity.h"
#include "status.h"

#include <QPointF>
#include <optional>

namespace cad {

struct CornerSide {
    Entity entity;
    QPointF pick;
};

// What a corner makes: the two objects as they become (unchanged when not trimmed, or for a circle)
// and the arc or line between them (none for a sharp corner).
struct CornerResult {
    Entity first, second;
    std::optional<Entity> joint;
};

// A fillet of `radius` (0: a sharp corner) tangent to both sides: lines, arcs, circles and segments of
// polylines. Parallel lines are joined by a half circle at the first line's end nearer its pick (the
// radius does not count). With `trim` the sides are cut or lengthened to the arc's ends. The arc takes
// the first side's properties. Refused: other kinds, a radius that does not fit, sides that never meet.
Status filletCorner(const CornerSide &first, const CornerSide &second, double radius, bool trim,
                    CornerResult *result);

// A chamfer of two lines (or line segments of polylines): the corner cut `firstDistance` along the
// first and `secondDistance` along the second (both 0: a sharp corner). Refused: other kinds,
// parallel lines, distances longer than the lines.
Status chamferCorner(const CornerSide &first, const CornerSide &second, double firstDistance,
                     double secondDistance, bool trim, CornerResult *result);

// The second distance of a chamfer given by its length on the first line and its angle (degrees)
// from the first line, for the corner the two sides make. Refused for parallel lines.
Status chamferDistanceByAngle(const CornerSide &first, const CornerSide &second, double length, double angle,
                              double *secondDistance);

// The same corners between two adjacent segments of one polyline (picked at `firstPick` and
// `secondPick`): the polyline with the corner inside it (the segments are always cut to it). Refused
// for segments that are not adjacent, that are not straight (chamfer) and for a corner that does not
// fit on them.
Status filletPolylineCorner(const Entity &polyline, const QPointF &firstPick, const QPointF &secondPick,
                            double radius, Entity *result);
Status chamferPolylineCorner(const Entity &polyline, const QPointF &firstPick, const QPointF &secondPick,
                             double firstDistance, double secondDistance, Entity *result);

// Every corner of a polyline between two straight segments filleted (radius > 0) or chamfered (the
// incoming segment cut by `firstDistance`, the outgoing by `secondDistance`). `done` counts the corners
// changed, `tooShort` those whose segments are too short for them.
PolylineGeom filletPolyline(const PolylineGeom &polyline, double radius, int *done, int *tooShort);
PolylineGeom chamferPolyline(const PolylineGeom &polyline, double firstDistance, double secondDistance, int *done,
                             int *tooShort);
// The same by the length on the incoming segment and the angle (degrees) from it.
PolylineGeom chamferPolylineByAngle(const PolylineGeom &polyline, double length, double angle, int *done,
                                    int *tooShort);

} // namespace cad
