#include "drawgeometry.h"

#include <QtMath>
#include <cmath>

namespace drawgeometry {

double distance(const QPointF &a, const QPointF &b) {
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

double angleOf(const QPointF &a, const QPointF &b) {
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
    const double d = 2 * (a.x() * (b.y() - c.y()) + b.x() * (c.y() - a.y()) + c.x() * (a.y() - b.y()));
    const double scale = std::max({distance(a, b), distance(b, c), distance(a, c)});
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
    const bool counterClockwise = cross < 0;
    const double startAngle = angleOf(circle->center, counterClockwise ? a : c);
    const double endAngle = angleOf(circle->center, counterClockwise ? c : a);
    return cad::ArcGeom{circle->center, circle->radius, startAngle, endAngle};
}

cad::ArcGeom arcFromCenter(const QPointF &center, const QPointF &start, const QPointF &end) {
    return cad::ArcGeom{center, distance(center, start), angleOf(center, start), angleOf(center, end)};
}

cad::PolylineGeom rectangle(const QPointF &corner, const QPointF &opposite) {
    cad::PolylineGeom pl;
    pl.closed = true;
    for (const QPointF &p :
         {corner, QPointF(opposite.x(), corner.y()), opposite, QPointF(corner.x(), opposite.y())})
        pl.vertices.append(cad::PolylineVertex{p, 0, 0, 0, {}});
    return pl;
}

cad::PolylineGeom regularPolygon(int sides, const QPointF &center, const QPointF &vertex, bool inscribed) {
    cad::PolylineGeom pl;
    pl.closed = true;
    const double step = 360.0 / sides;
    double radius = distance(center, vertex);
    double start = angleOf(center, vertex);
    if (!inscribed) {
        radius /= std::cos(qDegreesToRadians(step / 2));
        start += step / 2;
    }
    for (int i = 0; i < sides; ++i)
        pl.vertices.append(cad::PolylineVertex{polar(center, radius, start + step * i), 0, 0, 0, {}});
    return pl;
}

double tangentBulge(const QPointF &p0, double tangentDegrees, const QPointF &p1) {
    double alpha = angleOf(p0, p1) - tangentDegrees; // from the tangent to the chord
    while (alpha > 180)
        alpha -= 360;
    while (alpha <= -180)
        alpha += 360;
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
