#pragma once

// Geometry questions about one entity: its bounding box, its distance to a point and whether it
// touches a rectangle. References to blocks are expanded under the guards of blockexpansion.h.
// Texts are measured as textlayout.h lays them out.

#include "blockexpansion.h"
#include "entity.h"
#include "extents.h"

#include <QRectF>
#include <QTransform>

namespace cad {

class Document;

// How far (in direction lengths) rays and infinite lines reach for picking.
constexpr double kRayReach = 1e7;

// A reference's extents come from its block's cached summary, so they never walk into blocks.
Extents computeExtents(const Entity &entity, const Document &doc);
// Distance from the point to the entity's geometry (0 inside filled areas and text boxes).
double distanceTo(const Entity &entity, const Document &doc, const QPointF &point);
// True when some part of the entity lies inside or on the rectangle.
bool touchesRect(const Entity &entity, const Document &doc, const QRectF &rect);

// The four corners of a single-line text's box (bottom-left, bottom-right, top-right, top-left along
// its baseline), as textlayout.h lays it out.
std::array<QPointF, 4> textBox(const TextGeom &text);
// The box of a multi-line text, the same way.
std::array<QPointF, 4> mtextBox(const MTextGeom &mtext);
// The filled arrowhead of a leader, `size` long (its style's DIMASZ x DIMSCALE): tip at the first vertex,
// pointing away from the second; empty when the leader has none or no direction.
QVector<QPointF> leaderArrowHead(const LeaderGeom &leader, double size);
// The transform from a block's coordinates into the insert's owner for column/row (0, 0).
QTransform insertTransform(const InsertGeom &insert, const QPointF &blockBase, int column = 0, int row = 0);

} // namespace cad
