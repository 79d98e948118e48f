/*
 * Finds a circle of given radius touching two objects by looking for its centre. `touchedOf` first
 * reduces an entity to an endless line or a full circle. `tangentCircle` then shifts both objects
 * by the radius with `offsets`, since a centre must lie at that distance from each, and intersects
 * the shifted shapes in pairs. The intersections are candidate centres, and the one scored nearest
 * to the picks wins. The line formulas rely on `direction` having length 1.
 */
#include "tangentcircle.h"

#include "curves.h"

#include <QVector>
#include <cmath>
#include <limits>

namespace tangentcircle {

namespace {

double length(const QPointF &v) {
    return std::hypot(v.x(), v.y());
}

double cross(const QPointF &a, const QPointF &b) {
    return a.x() * b.y() - a.y() * b.x();
}

double dot(const QPointF &a, const QPointF &b) {
    return a.x() * b.x() + a.y() * b.y();
}

std::optional<Touched> lineThrough(const QPointF &a, const QPointF &b) {
    const double d = length(b - a);
    // Written as a negation so that NaN is refused along with zero. The division below needs a
    // positive length to give a unit direction.
    if (!(d > 0))
        return std::nullopt;
    Touched t;
    t.isLine = true;
    t.point = a;
    t.direction = (b - a) / d;
    return t;
}

std::optional<Touched> circleAt(const QPointF &center, double radius) {
    if (!(radius > 0) || !std::isfinite(radius))
        return std::nullopt;
    Touched t;
    t.isLine = false;
    t.point = center;
    t.radius = radius;
    return t;
}

// The distance from `p` to the nearest point of a chain of straight pieces, or infinity when there
// are fewer than two points.
double distanceToChords(const QVector<QPointF> &points, const QPointF &p) {
    double best = std::numeric_limits<double>::infinity();
    for (int i = 1; i < points.size(); ++i) {
        const QPointF a = points[i - 1], ab = points[i] - a;
        const double len2 = dot(ab, ab);
        // The clamp keeps the nearest point within the piece. From (0, 0) to (10, 0) with p at
        // (13, 4), 1.3 becomes 1, so the distance is 5, measured from the end, and not 4 from the
        // endless line. A piece without length counts as its start point.
        const double t = len2 > 0 ? std::clamp(dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
        best = std::min(best, length(p - (a + ab * t)));
    }
    return best;
}

std::optional<Touched> polylineSegment(const cad::PolylineGeom &pl, const QPointF &pick) {
    const int n = pl.vertices.size();
    // A closed polyline has one more segment, from the last vertex back to the first, which the
    // modulo below provides. An open one without vertices gives -1, and the loop does not run.
    const int segments = pl.closed ? n : n - 1;
    double best = std::numeric_limits<double>::infinity();
    std::optional<Touched> found;
    for (int i = 0; i < segments; ++i) {
        const cad::PolylineVertex &v = pl.vertices[i];
        const QPointF p1 = pl.vertices[(i + 1) % n].point;
        // A segment between coinciding vertices has no direction and cannot be touched.
        if (v.point == p1)
            continue;
        QVector<QPointF> points{v.point};
        // The distance is measured along the bulged path, so a pick on an arc finds that arc even
        // where it lies far from the straight line between its ends.
        cad::appendBulgeSegment(points, v.point, p1, v.bulge, length(p1 - v.point) / 200);
        const double d = distanceToChords(points, pick);
        // Of segments equally near, such as two that meet at the picked vertex, the earlier one is
        // kept.
        if (d >= best)
            continue;
        QPointF center;
        double radius = 0, a0 = 0, a1 = 0;
        const std::optional<Touched> segment = cad::bulgeArc(v.point, p1, v.bulge, &center, &radius, &a0, &a1)
                                                   ? circleAt(center, radius)
                                                   : lineThrough(v.point, p1);
        // `best` moves together with `found`, so a segment that yields no shape cannot hide a
        // usable one farther away.
        if (segment) {
            best = d;
            found = segment;
        }
    }
    return found;
}

// The points at distance `radius` from the object: two parallel lines, or one or two concentric circles.
QVector<Touched> offsets(const Touched &t, double radius) {
    QVector<Touched> out;
    if (t.isLine) {
        const QPointF normal(-t.direction.y(), t.direction.x());
        for (double side : {1.0, -1.0}) {
            Touched line = t;
            line.point = t.point + normal * (radius * side);
            out.append(line);
        }
        return out;
    }
    Touched outer = t;
    outer.radius = t.radius + radius;
    out.append(outer);
    // For a circle of radius 5 and a wanted radius of 2, the centres lie on circles of radius 7
    // and 3. With equal radii the inner circle shrinks to a point, the touched circle's own
    // centre, and is left out; the relative limit absorbs rounding.
    const double inner = std::abs(t.radius - radius);
    if (inner > 1e-12 * (t.radius + radius)) {
        Touched in = t;
        in.radius = inner;
        out.append(in);
    }
    return out;
}

QPointF foot(const Touched &line, const QPointF &p) {
    return line.point + line.direction * dot(p - line.point, line.direction);
}

bool sameLine(const Touched &a, const Touched &b, double tolerance) {
    // The cross product of two unit directions is the sine of the angle between them, so lines
    // running opposite ways also count as the same.
    return std::abs(cross(a.direction, b.direction)) < 1e-12 && length(foot(a, b.point) - b.point) <= tolerance;
}

void lineLine(const Touched &a, const Touched &b, QVector<QPointF> *out) {
    const double denom = cross(a.direction, b.direction);
    if (std::abs(denom) < 1e-12)
        return; // parallel: no single point
    // For a line along x from (0, 0) and an upright one through (4, -3), `denom` is 1 and `s` is
    // 4, so they meet at (4, 0).
    const double s = cross(b.point - a.point, b.direction) / denom;
    out->append(a.point + a.direction * s);
}

void lineCircle(const Touched &line, const Touched &circle, QVector<QPointF> *out, double tolerance) {
    const double along = dot(circle.point - line.point, line.direction);
    const QPointF foot = line.point + line.direction * along;
    const double off = length(circle.point - foot);
    // A line that misses by no more than the tolerance still counts as touching. The square root
    // is then held at zero, and the foot is the single result.
    if (off > circle.radius + tolerance)
        return;
    const double half = std::sqrt(std::max(0.0, circle.radius * circle.radius - off * off));
    out->append(foot + line.direction * half);
    if (half > tolerance)
        out->append(foot - line.direction * half);
}

void circleCircle(const Touched &a, const Touched &b, QVector<QPointF> *out, double tolerance) {
    const QPointF ab = b.point - a.point;
    const double d = length(ab);
    // Leaves out circles with the same centre, circles too far apart and circles lying one inside
    // the other. The first test also protects the divisions by `d` below.
    if (!(d > tolerance) || d > a.radius + b.radius + tolerance || d < std::abs(a.radius - b.radius) - tolerance)
        return;
    // For two circles of radius 5 with centres 6 apart, `along` is 3 and `half` is 4, so the
    // points lie halfway between the centres, 4 to either side.
    const double along = (d * d + a.radius * a.radius - b.radius * b.radius) / (2 * d);
    const double half = std::sqrt(std::max(0.0, a.radius * a.radius - along * along));
    const QPointF unit = ab / d;
    const QPointF foot = a.point + unit * along;
    const QPointF normal(-unit.y(), unit.x());
    out->append(foot + normal * half);
    if (half > tolerance)
        out->append(foot - normal * half);
}

// Where the circle about `center` touches the object; nothing when it is the object's own centre.
std::optional<QPointF> tangency(const Touched &t, const QPointF &center) {
    if (t.isLine)
        return foot(t, center);
    const double d = length(center - t.point);
    if (!(d > 0))
        return std::nullopt;
    return t.point + (center - t.point) * (t.radius / d);
}

} // namespace

std::optional<Touched> touchedOf(const cad::Entity &entity, const QPointF &pick) {
    if (const auto *line = entity.as<cad::LineGeom>())
        return lineThrough(line->start, line->end);
    if (const auto *circle = entity.as<cad::CircleGeom>())
        return circleAt(circle->center, circle->radius);
    if (const auto *arc = entity.as<cad::ArcGeom>())
        return circleAt(arc->center, arc->radius);
    if (const auto *pl = entity.as<cad::PolylineGeom>())
        return polylineSegment(*pl, pick);
    return std::nullopt;
}

std::optional<cad::CircleGeom> tangentCircle(const Touched &first, const QPointF &firstPick, const Touched &second,
                                             const QPointF &secondPick, double radius) {
    if (!(radius > 0) || !std::isfinite(radius))
        return std::nullopt;
    const double scale = std::max({radius, first.radius, second.radius, length(first.point - second.point),
                                   length(firstPick - secondPick)});
    // The tolerance grows with the sizes and distances involved, so the tests behave alike in
    // small and large drawings. At a scale of 1000 it is 0.000001.
    const double tolerance = 1e-9 * scale;
    QVector<QPointF> centers;
    for (const Touched &a : offsets(first, radius)) {
        for (const Touched &b : offsets(second, radius)) {
            // Must come before the general case, where parallel lines yield no point. Lines at y =
            // 0 and y = 10 with radius 5 have shifted lines at 5 and -5 and at 15 and 5, and the
            // shared one at 5 holds the centres.
            if (a.isLine && b.isLine && sameLine(a, b, tolerance))
                // Between parallel lines the circle may slide along: it sits between the picks.
                centers.append(foot(a, (firstPick + secondPick) / 2));
            else if (a.isLine && b.isLine)
                lineLine(a, b, &centers);
            else if (a.isLine)
                lineCircle(a, b, &centers, tolerance);
            else if (b.isLine)
                lineCircle(b, a, &centers, tolerance);
            else
                circleCircle(a, b, &centers, tolerance);
        }
    }
    std::optional<cad::CircleGeom> best;
    double bestScore = std::numeric_limits<double>::infinity();
    for (const QPointF &center : centers) {
        const auto t1 = tangency(first, center);
        const auto t2 = tangency(second, center);
        if (!t1 || !t2)
            continue;
        const double score = length(*t1 - firstPick) + length(*t2 - secondPick);
        // The strict comparison keeps the first of equally good candidates. If no candidate gets
        // this far, `best` stays empty and the caller gets nothing.
        if (score < bestScore) {
            bestScore = score;
            best = cad::CircleGeom{center, radius};
        }
    }
    return best;
}

} // namespace tangentcircle
