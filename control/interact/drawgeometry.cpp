/*
 * Works out circles, arcs, ellipses and closed polylines from points, angles and lengths. No state
 * is kept between calls, so a preview and a final object built from the same input agree. An arc
 * is stored counter-clockwise from its start angle to its end angle, so a clockwise request has
 * its ends exchanged. The arcs set by two end points plus an angle, direction or radius are first
 * turned into a polyline bulge.
 */
#include "drawgeometry.h"

#include "curves.h"

#include <QtMath>
#include <cmath>

namespace drawgeometry {

double distance(const QPointF &a, const QPointF &b) {
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

double angleOf(const QPointF &a, const QPointF &b) {
    // atan2 answers in -180..180, so the lower half turn is lifted by 360: straight down is -90
    // and becomes 270. Equal points give 0.
    double degrees = qRadiansToDegrees(std::atan2(b.y() - a.y(), b.x() - a.x()));
    if (degrees < 0)
        degrees += 360;
    return degrees;
}

QPointF polar(const QPointF &from, double distance, double degrees) {
    const double radians = qDegreesToRadians(degrees);
    return from + QPointF(distance * std::cos(radians), distance * std::sin(radians));
}

std::optional<cad::CircleGeom> circleThrough(const QPointF &a, const QPointF &b, const QPointF &c) {
    // Four times the signed area of the triangle, so it nears zero as the points line up. For
    // (0,0), (2,0), (0,2) it is 8, and the centre comes out as (1,1).
    const double d = 2 * (a.x() * (b.y() - c.y()) + b.x() * (c.y() - a.y()) + c.x() * (a.y() - b.y()));
    const double scale = std::max({distance(a, b), distance(b, c), distance(a, c)});
    // The area is compared with the longest side squared, which makes the test independent of the
    // drawing's size. Three equal points fail on the scale.
    if (!(scale > 0) || std::abs(d) < 1e-12 * scale * scale)
        return std::nullopt;
    const double a2 = a.x() * a.x() + a.y() * a.y();
    const double b2 = b.x() * b.x() + b.y() * b.y();
    const double c2 = c.x() * c.x() + c.y() * c.y();
    const QPointF center((a2 * (b.y() - c.y()) + b2 * (c.y() - a.y()) + c2 * (a.y() - b.y())) / d,
                         (a2 * (c.x() - b.x()) + b2 * (a.x() - c.x()) + c2 * (b.x() - a.x())) / d);
    return cad::CircleGeom{center, distance(center, a)};
}

std::optional<cad::ArcGeom> arcThrough(const QPointF &a, const QPointF &b, const QPointF &c) {
    const auto circle = circleThrough(a, b, c);
    if (!circle)
        return std::nullopt;
    // Counter-clockwise when b lies to the right of the chord a -> c.
    const double cross = (c.x() - a.x()) * (b.y() - a.y()) - (c.y() - a.y()) * (b.x() - a.x());
    // With a (0,0), b (1,1) and c (2,0) the cross product is 2, so the path runs clockwise. The
    // arc is then stored from c at 0 to a at 180 degrees, which still passes through b.
    const bool counterClockwise = cross < 0;
    const double startAngle = angleOf(circle->center, counterClockwise ? a : c);
    const double endAngle = angleOf(circle->center, counterClockwise ? c : a);
    return cad::ArcGeom{circle->center, circle->radius, startAngle, endAngle};
}

// Only the direction of `end` counts; the radius comes from `start`, so `end` need not lie on the
// arc.
cad::ArcGeom arcFromCenter(const QPointF &center, const QPointF &start, const QPointF &end) {
    return cad::ArcGeom{center, distance(center, start), angleOf(center, start), angleOf(center, end)};
}

double normalizedDegrees(double degrees) {
    if (!std::isfinite(degrees))
        return 0;
    // fmod keeps the sign of its input, hence the correction below: -30 becomes 330, and 750
    // becomes 30.
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0 ? degrees + 360 : degrees;
}

namespace {

// Angles of the smallest size that still make an arc, and a tolerance for "the same point".
constexpr double kMinDegrees = 1e-9;

// Once reduced to 0..360, a zero sweep and a whole turn both have equal start and end angles, so
// neither can be told apart as an arc.
bool usableSweep(double degrees) {
    return std::isfinite(degrees) && std::abs(degrees) > kMinDegrees && std::abs(degrees) < 360 - kMinDegrees;
}

// The arc about `center` of `radius` from `startDegrees` through a signed sweep.
cad::ArcGeom sweptArc(const QPointF &center, double radius, double startDegrees, double sweepDegrees) {
    // A negative sweep begins at its far end: from 90 through -60 gives the arc 30 to 90.
    const double a0 = sweepDegrees > 0 ? startDegrees : startDegrees + sweepDegrees;
    return cad::ArcGeom{center, radius, normalizedDegrees(a0), normalizedDegrees(a0 + std::abs(sweepDegrees))};
}

// The arc from p0 to p1 of a polyline bulge (positive: counter-clockwise).
std::optional<cad::ArcGeom> bulgeArcGeom(const QPointF &p0, const QPointF &p1, double bulge) {
    QPointF center;
    double radius = 0, a0 = 0, a1 = 0;
    // The bulge is checked before the conversion and the radius after it, so a nearly straight
    // segment whose radius overflows gives nothing.
    if (!std::isfinite(bulge) || !cad::bulgeArc(p0, p1, bulge, &center, &radius, &a0, &a1) ||
        !std::isfinite(radius) || !(radius > 0))
        return std::nullopt;
    return cad::ArcGeom{center, radius, normalizedDegrees(a0), normalizedDegrees(a1)};
}

} // namespace

std::optional<cad::ArcGeom> arcByAngle(const QPointF &center, const QPointF &start, double includedDegrees) {
    const double radius = distance(center, start);
    if (!(radius > 0) || !usableSweep(includedDegrees))
        return std::nullopt;
    return sweptArc(center, radius, angleOf(center, start), includedDegrees);
}

std::optional<cad::ArcGeom> arcByChord(const QPointF &center, const QPointF &start, double chord) {
    const double radius = distance(center, start);
    // The small allowance lets through a chord meant to equal the diameter but rounded slightly
    // above it; the min below then keeps asin within its domain.
    if (!(radius > 0) || !std::isfinite(chord) || chord == 0 || std::abs(chord) > 2 * radius * (1 + 1e-12))
        return std::nullopt;
    const double minor = 2 * qRadiansToDegrees(std::asin(std::min(1.0, std::abs(chord) / (2 * radius))));
    // With radius 5, a chord of 5 gives 60 degrees and a chord of -5 gives 300.
    const double sweep = chord > 0 ? minor : 360 - minor;
    if (!usableSweep(sweep))
        return std::nullopt;
    return sweptArc(center, radius, angleOf(center, start), sweep);
}

std::optional<cad::ArcGeom> arcByEndsAngle(const QPointF &start, const QPointF &end, double includedDegrees) {
    if (start == end || !usableSweep(includedDegrees))
        return std::nullopt;
    // A bulge is the tangent of a quarter of the included angle: 180 degrees gives 1, a half
    // circle, and a negative angle gives a negative, clockwise bulge.
    return bulgeArcGeom(start, end, std::tan(qDegreesToRadians(includedDegrees) / 4));
}

std::optional<cad::ArcGeom> arcByEndsDirection(const QPointF &start, const QPointF &end, double directionDegrees) {
    if (start == end || !std::isfinite(directionDegrees))
        return std::nullopt;
    // The arc turns through twice the angle between the tangent and the chord.
    double alpha = angleOf(start, end) - directionDegrees;
    // Brings the difference into -180..180 so the arc turns the short way from tangent to chord. A
    // chord at 10 and a direction of 350 give -340, which becomes 20, an arc of 40 degrees.
    alpha = normalizedDegrees(alpha + 180) - 180;
    if (!usableSweep(2 * alpha))
        return std::nullopt;
    return bulgeArcGeom(start, end, std::tan(qDegreesToRadians(alpha) / 2));
}

std::optional<cad::ArcGeom> arcByEndsRadius(const QPointF &start, const QPointF &end, double radius) {
    const double chord = distance(start, end);
    // A zero radius is turned away here too, since the chord is positive, so the division below is
    // never by zero.
    if (!(chord > 0) || !std::isfinite(radius) || std::abs(radius) * 2 < chord * (1 - 1e-12))
        return std::nullopt;
    const double minor = 2 * qRadiansToDegrees(std::asin(std::min(1.0, chord / (2 * std::abs(radius)))));
    return arcByEndsAngle(start, end, radius > 0 ? minor : 360 - minor);
}

std::optional<cad::ArcGeom> arcByEndsCenter(const QPointF &start, const QPointF &end, const QPointF &center) {
    if (center == start || center == end)
        return std::nullopt;
    return arcFromCenter(center, start, end);
}

cad::PolylineGeom rectangle(const QPointF &corner, const QPointF &opposite) {
    cad::PolylineGeom pl;
    pl.closed = true;
    // The corners go round in order, starting at `corner`; whether that is clockwise depends on
    // how the two given corners lie.
    for (const QPointF &p :
         {corner, QPointF(opposite.x(), corner.y()), opposite, QPointF(corner.x(), opposite.y())})
        pl.vertices.append(cad::PolylineVertex{p, 0});
    return pl;
}

// Needs at least 3 sides; `sides` is a divisor, and at 2 the cosine used for a circumscribed
// polygon is practically zero.
cad::PolylineGeom regularPolygon(int sides, const QPointF &center, const QPointF &vertex, bool inscribed) {
    cad::PolylineGeom pl;
    pl.closed = true;
    const double step = 360.0 / sides;
    double radius = distance(center, vertex);
    double start = angleOf(center, vertex);
    if (!inscribed) {
        // The given distance reaches the middle of an edge, while the vertices lie farther out and
        // half a step round. For a square with distance 1 the radius becomes about 1.414 and the
        // start turns by 45 degrees.
        radius /= std::cos(qDegreesToRadians(step / 2));
        start += step / 2;
    }
    for (int i = 0; i < sides; ++i)
        pl.vertices.append(cad::PolylineVertex{polar(center, radius, start + step * i), 0});
    return pl;
}

double tangentBulge(const QPointF &p0, double tangentDegrees, const QPointF &p1) {
    double alpha = angleOf(p0, p1) - tangentDegrees; // from the tangent to the chord
    // The tangent may lie outside 0..360, as endTangent does not reduce its result, so whole turns
    // are removed until alpha is above -180 and at most 180. It must be finite for the loops to
    // end.
    while (alpha > 180)
        alpha -= 360;
    while (alpha <= -180)
        alpha += 360;
    // The arc turns through twice alpha, so a quarter of that is alpha / 2. Unlike
    // arcByEndsDirection, a chord along the tangent is accepted and gives 0, a straight segment.
    return std::tan(qDegreesToRadians(alpha) / 2);
}

double endTangent(const QPointF &p0, const QPointF &p1, double bulge) {
    const double chord = angleOf(p0, p1);
    // The arc turns by the included angle; it ends at chord + half of it.
    return chord + qRadiansToDegrees(2 * std::atan(bulge));
}

std::optional<cad::EllipseGeom> ellipse(const QPointF &center, const QPointF &axisEnd, double otherHalfAxis) {
    const double half = distance(center, axisEnd);
    otherHalfAxis = std::abs(otherHalfAxis);
    if (!(half > 0) || !(otherHalfAxis > 0))
        return std::nullopt;
    cad::EllipseGeom e;
    e.center = center;
    // Keeps the ratio at 1 or below. With half axes 2 and 5 the major axis becomes the
    // perpendicular, 5 long, and the ratio is 0.4.
    if (otherHalfAxis <= half) {
        e.majorAxis = axisEnd - center;
        e.ratio = otherHalfAxis / half;
    } else {
        const QPointF unit = (axisEnd - center) / half;
        e.majorAxis = QPointF(-unit.y(), unit.x()) * otherHalfAxis;
        e.ratio = half / otherHalfAxis;
    }
    return e;
}

} // namespace drawgeometry
