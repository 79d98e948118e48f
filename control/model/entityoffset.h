#pragma once

// Offset curves: a copy of a line, circle, arc or polyline at a distance, towards the side of a point.

#include "entity.h"
#include "status.h"

namespace cad {

// Sets `result` to the entity offset by `distance` (> 0) towards the side of `side`; the result keeps
// the entity's properties. Polylines (open or closed, with arcs) are offset segment by segment and the
// segments joined by extending them to their intersections; where two pieces do not meet an arc about
// the old corner joins them, and pieces the offset consumes are dropped.
// Refused, leaving `result` untouched: other kinds, a distance that is not > 0, a point on a line's
// own line (no side to go to), a circle or arc whose radius would reach zero, a polyline with nothing
// left after the offset (or a closed one that would turn inside out).
Status offsetEntity(const Entity &entity, double distance, const QPointF &side, Entity *result);

} // namespace cad
