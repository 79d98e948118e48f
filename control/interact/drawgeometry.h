#pragma once

#include "entity.h"

#include <QPointF>
#include <optional>

// The geometry the draw commands build, shared by their rubber-band previews and their results.
// Pure logic; angles in degrees counter-clockwise unless said otherwise.
namespace drawgeometry {

double distance(const QPointF &a, const QPointF &b);
// Angle of the direction a -> b, 0..360.
double angleOf(const QPointF &a, const QPointF &b);
QPointF polar(const QPointF &from, double distance, double degrees);

// The circle through three points; nothing when they are (nearly) on one line.
std::optional<cad::CircleGeom> circleThrough(const QPointF &a, const QPointF &b, const QPointF &c);
// The arc from a through b to c; nothing when the points are on one line.
std::optional<cad::ArcGeom> arcThrough(const QPointF &a, const QPointF &b, const QPointF &c);
// The counter-clockwise arc about `center` from `start` to the direction of `end`.
cad::ArcGeom arcFromCenter(const QPointF &center, const QPointF &start, const QPointF &end);

// The arcs of the other ways a drafting program gives one. Each is nothing when the input makes no
// arc: a zero radius, a zero or whole-turn angle, a chord longer than the diameter, a radius shorter
// than half the chord, a direction along the chord. Included angles are in degrees, positive
// counter-clockwise from the start, negative clockwise.
// About `center` from `start` through the included angle.
std::optional<cad::ArcGeom> arcByAngle(const QPointF &center, const QPointF &start, double includedDegrees);
// About `center` from `start` counter-clockwise to the point `chord` away: the minor arc for a positive
// chord, the major one for a negative chord.
std::optional<cad::ArcGeom> arcByChord(const QPointF &center, const QPointF &start, double chord);
// From `start` to `end` through the included angle.
std::optional<cad::ArcGeom> arcByEndsAngle(const QPointF &start, const QPointF &end, double includedDegrees);
// From `start` to `end`, leaving `start` along `directionDegrees`.
std::optional<cad::ArcGeom> arcByEndsDirection(const QPointF &start, const QPointF &end, double directionDegrees);
// From `start` counter-clockwise to `end` on a circle of |radius|: the minor arc for a positive
// radius, the major one for a negative radius.
std::optional<cad::ArcGeom> arcByEndsRadius(const QPointF &start, const QPointF &end, double radius);
// From `start` counter-clockwise about `center` to the direction of `end` (start, end and centre as
// a drafting program asks them last).
std::optional<cad::ArcGeom> arcByEndsCenter(const QPointF &start, const QPointF &end, const QPointF &center);
// An angle brought into 0..360.
double normalizedDegrees(double degrees);

// A closed polyline of the rectangle with these opposite corners.
cad::PolylineGeom rectangle(const QPointF &corner, const QPointF &opposite);
// A regular polygon about `center`; `vertex` is a corner (inscribed) or the middle of an edge
// (circumscribed), which gives size and rotation.
cad::PolylineGeom regularPolygon(int sides, const QPointF &center, const QPointF &vertex, bool inscribed);

// The bulge of an arc segment from p0 to p1 that leaves p0 along `tangentDegrees`.
double tangentBulge(const QPointF &p0, double tangentDegrees, const QPointF &p1);
// The direction (degrees) a polyline segment ends in at its second point.
double endTangent(const QPointF &p0, const QPointF &p1, double bulge);

// An ellipse from its centre, the end of one axis and the length of the other half axis; the
// longer axis becomes the major one. Nothing for a degenerate ellipse.
std::optional<cad::EllipseGeom> ellipse(const QPointF &center, const QPointF &axisEnd, double otherHalfAxis);

} // namespace drawgeometry
