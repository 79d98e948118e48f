#pragma once

// The picture of a dimension that has no block of its own (none in the file, or an edit dropped it):
// made from its definition points and style, as its block would show it. Linear and aligned
// dimensions get extension lines and a dimension line with arrowheads; radius and diameter
// dimensions a line to the curve; angular ones an arc between their lines; ordinate ones a leader.
// Each has its text: the measured value (or the dimension's own text, "<>" standing for the value)
// at its text point. The parts carry ByBlock properties: they follow the dimension's.

#include "dimensionstyle.h"
#include "entity.h"

#include <vector>

namespace cad {

std::vector<Entity> dimensionPicture(const DimensionGeom &dimension, const DimensionStyle &style);

// A closed filled arrowhead with its tip at `tip`, pointing against `back` (a direction from the tip
// into the arrow's body), `size` long and a third of that wide.
SolidGeom arrowHead(const QPointF &tip, const QPointF &back, double size);

} // namespace cad
