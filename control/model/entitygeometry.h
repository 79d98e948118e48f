#pragma once

// Geometry questions about one entity: its bounding box, its distance to a point and whether it
// touches a rectangle. References to blocks are expanded under the guards of blockexpansion.h.
// Texts are measured with a font-independent estimate (CJK characters one height wide, others 0.7).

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

// The four corners of a single-line text's box (baseline start, baseline end, top end, top start).
std::array<QPointF, 4> textBox(const TextGeom &text);
// The box of a multi-line text (top-left, top-right, bottom-right, bottom-left).
std::array<QPointF, 4> mtextBox(const MTextGeom &mtext);
// Estimated advance width of a string of the given height, before the width factor.
double estimateTextWidth(const QString &text, double height);
// The lines of an mtext with its formatting codes taken out ("\P" splits lines).
QStringList mtextPlainLines(const QString &text);
// The lines an mtext shows: its paragraphs wrapped to the reference width (when > 0) at spaces and
// between CJK characters, by the estimated text width. A word wider than the width stays whole.
QStringList mtextWrappedLines(const MTextGeom &mtext);
// Arrow length of a leader: DIMASZ is not kept in the drawing, so the default size.
constexpr double kLeaderArrowSize = 2.5;
// The filled arrowhead of a leader (tip at the first vertex, pointing away from the second); empty
// when the leader has none or no direction.
QVector<QPointF> leaderArrowHead(const LeaderGeom &leader);
// The transform from a block's coordinates into the insert's owner for column/row (0, 0).
QTransform insertTransform(const InsertGeom &insert, const QPointF &blockBase, int column = 0, int row = 0);

} // namespace cad
