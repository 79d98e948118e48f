#pragma once

// Moving, rotating, scaling and mirroring what the engine keeps as raw groups: the points and
// direction vectors of the kinds it knows by their group codes, and the world positions, displacements
// and distances of extended data (1011..1013, 1041, 1042).

#include "entitytransform.h"

namespace cad {

// Success when the kept groups of this kind can follow the transform (its points and vectors are
// known, and a kind whose sizes or angles are not known refuses to scale or mirror).
Status rawTransformability(const RawGeom &raw, const Transform2D &transform);
// Applies the transform to the groups and the display; call only after rawTransformability succeeded.
void transformRaw(RawGeom &raw, const Transform2D &transform);
void transformXData(RawGroups &xdata, const Transform2D &transform);
// What an entity of this kind carries from its file after the transform: the world points, vectors and
// sizes of its extended data and kept fields (a Z, a thickness or an elevation stays as it is: the
// transforms act in the plan). A hatch moved apart from its boundary is no longer associative with it.
void transformKeep(EntityKeepRef &keep, EntityType type, const Transform2D &transform);
// The same for extended data shared between copies (a vertex's, an attribute's): copied first, and
// only when it holds something that moves.
void transformSharedXData(std::shared_ptr<const RawGroups> &xdata, const Transform2D &transform);

} // namespace cad
