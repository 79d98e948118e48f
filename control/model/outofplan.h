#pragma once

// Entities drawn in a plane that is not the plan's (ocs.h) are kept as read, as raw groups. A move, turn,
// scale or mirror in the plan acts on them in space: the world's Z axis stays upright, a scale is the
// same along it, and each point, direction, angle and size in the entity's plane goes where the
// transform takes it, its plane's normal too. Hatches and dimensions in such planes are not transformed.

#include "entitytransform.h"

#include <string>

namespace cad {

// Kinds whose points lie in their plane's object coordinate system (or whose extent follows its
// normal): a normal off the Z axis puts them out of the plan.
bool isOutOfPlanKind(const std::string &kind);
// True for the first record of such a kind whose normal (210/220/230) is off the Z axis.
bool isOutOfPlan(const RawRecord &record);

// Success when the raw entity (out of the plan) can follow the transform.
Status outOfPlanTransformability(const RawGeom &raw);
// Applies the transform to the entity's groups and, exactly as an affine map of the plan, to what the
// view draws of it; call only after outOfPlanTransformability succeeded.
void transformOutOfPlan(RawGeom &raw, const Transform2D &transform);

} // namespace cad
