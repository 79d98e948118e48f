#pragma once

// What the plan shows of an entity drawn in a plane that is not the plan's (its extrusion is neither
// 0,0,1 nor 0,0,-1; see ocs.h): the engine keeps such an entity as read, and the view draws its
// projection onto the world's XY plane. Circles and arcs project to ellipses, polylines to their lines and
// projected arcs, texts and references to texts and references leaning as the plane does, a hatch to its
// projected boundary and pattern, a dimension to its picture block seen the same way.

#include "entity.h"
#include "outofplan.h"

#include <vector>

namespace cad {

// The parts the view draws for such an entity (its records: the entity, then its vertices or attributes),
// in world coordinates; at most `most` of them.
std::vector<Entity> planProjection(const std::vector<RawRecord> &records, size_t most);

} // namespace cad
