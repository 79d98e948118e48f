/*
 * Builds the offset copy of a line, circle, arc or polyline. Lines and polylines pass through
 * Piece: sideOf turns the picked point into a sign, offsetPiece shifts a piece by the signed
 * distance (positive is left of travel), and for polylines joinPieces makes the shifted pieces
 * meet again. Circles and arcs only get a new radius. Failures come back as a Status with a
 * message for the user, and the result is written only on success.
 */
#include "entityoffset.h"

#include "curves.h"

#include <QtMath>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace cad {

namespace {

double cross(const QPointF &a, const QPointF &b) {
    return a.x() * b.y() - a.y() * b.x();
}

double dot(const QPointF &a, const QPointF &b) {
    return a.x() * b.x() + a.y() * b.y();
}

double length(const QPointF &v) {
    return std::hypot(v.x(), v.y());
}

double angleOf(const QPointF &v) {
    return std::atan2(v.y(), v.x());
}

// Angle brought into (-pi, pi].
double wrapped(double a) {
    // fmod keeps the sign and leaves less than a full turn, so one correction is enough: 3pi/2
    // becomes -pi/2.
    a = std::fmod(a, 2 * M_PI);
    if (a <= -M_PI)
        a += 2 * M_PI;
    else if (a > M_PI)
        a -= 2 * M_PI;
    return a;
}

Status noSide() {
    return Status::failure(QStringLiteral("指定的点在对象上，无法确定偏移的一侧"));
}

Status tooFar() {
    return Status::failure(QStringLiteral("偏移距离过大，无法偏移该对象"));
}

// One piece of a polyline: a straight segment, or an arc (center, radius, direction).
struct Piece {
    bool arc = false;
    QPointF start, end;
    QPointF center;
    double radius = 0;
    bool ccw = true;
    double sweep = 0; // arcs: radians along the direction of travel, > 0
    double startWidth = 0, endWidth = 0;

    // Multiplying by this turns a counter-clockwise angle into one measured along the direction of
    // travel, and back.
    double travel() const { return ccw ? 1 : -1; }
};

// Segments no longer than eps are left out, because later steps divide by a piece's length. A
// closed polyline has one more segment, from the last vertex back to the first. Where bulgeArc
// finds no arc the piece stays straight.
QVector<Piece> piecesOf(const PolylineGeom &pl, double eps) {
    QVector<Piece> out;
    const PolylineVertices &v = pl.vertices;
    const int segments = pl.closed ? v.size() : v.size() - 1;
    for (int i = 0; i < segments; ++i) {
        const PolylineVertex &a = v[i];
        const PolylineVertex &b = v[(i + 1) % v.size()];
        if (length(b.point - a.point) <= eps)
            continue;
        Piece p;
        p.start = a.point;
        p.end = b.point;
        p.startWidth = v.startWidth(i);
        p.endWidth = v.endWidth(i);
        double a0, a1;
        if (a.bulge != 0 && bulgeArc(a.point, b.point, a.bulge, &p.center, &p.radius, &a0, &a1)) {
            p.arc = true;
            p.ccw = a.bulge > 0;
            // A bulge is the tangent of a quarter of the sweep, so a bulge of 1 gives 4 * atan(1)
            // = pi, a half circle.
            p.sweep = 4 * std::atan(std::abs(a.bulge));
        }
        out.append(p);
    }
    return out;
}

QPointF closestPoint(const Piece &p, const QPointF &q) {
    if (!p.arc) {
        const QPointF d = p.end - p.start;
        // Clamping keeps the foot of the perpendicular on the segment; beyond either end the end
        // itself is the closest point.
        const double t = std::clamp(dot(q - p.start, d) / dot(d, d), 0.0, 1.0);
        return p.start + d * t;
    }
    const QPointF r = q - p.center;
    // Within the arc's angular range: the radial projection; else the nearer end.
    const double along = wrapped(angleOf(r) - angleOf(p.start - p.center)) * p.travel();
    // wrapped stops at half a turn but a sweep may be longer, so a negative angle is counted the
    // long way round: -pi/2 becomes 3pi/2.
    const double from = along < 0 ? along + 2 * M_PI : along;
    // At the centre there is no direction to project along, so that case falls through to the
    // ends.
    if (from <= p.sweep && length(r) > 0)
        return p.center + r * (p.radius / length(r));
    return length(q - p.start) <= length(q - p.end) ? p.start : p.end;
}

// +1 when q lies to the left of the piece's direction of travel, -1 to the right, 0 on its own line
// or circle.
int sideOf(const Piece &p, const QPointF &q, double eps) {
    if (!p.arc) {
        const QPointF d = p.end - p.start;
        // Dividing by the length makes this the signed distance from the unbounded line, so eps is
        // a plain length here.
        const double c = cross(d, q - p.start) / length(d);
        return c > eps ? 1 : (c < -eps ? -1 : 0);
    }
    const double r = length(q - p.center);
    if (std::abs(r - p.radius) <= eps)
        return 0;
    const bool inside = r < p.radius;
    return (inside == p.ccw) ? 1 : -1; // the centre of a counter-clockwise arc is on its left
}

// The piece moved by `d` to its left (negative: to its right); nullopt when an arc collapses.
std::optional<Piece> offsetPiece(const Piece &p, double d, double eps) {
    Piece o = p;
    if (!p.arc) {
        const QPointF dir = p.end - p.start;
        const QPointF left = QPointF(-dir.y(), dir.x()) / length(dir);
        o.start += left * d;
        o.end += left * d;
        return o;
    }
    // The left of a counter-clockwise arc is towards its centre: radius 5 with d = 2 gives 3,
    // while the clockwise arc gives 7.
    o.radius = p.radius - d * p.travel();
    if (o.radius <= eps)
        return std::nullopt;
    // Scaling about the centre leaves both end angles alone, so the sweep copied from p still
    // holds.
    o.start = p.center + (p.start - p.center) * (o.radius / p.radius);
    o.end = p.center + (p.end - p.center) * (o.radius / p.radius);
    return o;
}

// Both crossings of the unbounded line through a and b with the circle, taken half a chord either
// way from the foot of the perpendicular. A slightly negative h2 counts as touching and gives the
// same point twice.
QVector<QPointF> lineCircle(const QPointF &a, const QPointF &b, const QPointF &c, double r) {
    const QPointF d = b - a;
    const double dd = dot(d, d);
    const double t = dot(c - a, d) / dd;
    const QPointF foot = a + d * t;
    const double h2 = r * r - dot(c - foot, c - foot);
    if (h2 < -1e-12 * r * r)
        return {};
    const QPointF step = d * (std::sqrt(std::max(0.0, h2)) / std::sqrt(dd));
    return {foot - step, foot + step};
}

QVector<QPointF> circleCircle(const QPointF &c0, double r0, const QPointF &c1, double r1) {
    const QPointF d = c1 - c0;
    const double dist = length(d);
    if (dist <= 0 || dist > r0 + r1 || dist < std::abs(r0 - r1))
        return {};
    // Distance from c0 to the chord the circles share, measured along the line of centres. With
    // radii 5 and 5 and centres 6 apart, a = 3 and h = 4.
    const double a = (r0 * r0 - r1 * r1 + dist * dist) / (2 * dist);
    const double h = std::sqrt(std::max(0.0, r0 * r0 - a * a));
    const QPointF mid = c0 + d * (a / dist);
    const QPointF n(-d.y() / dist, d.x() / dist);
    return {mid + n * h, mid - n * h};
}

// Where the (unbounded) supports of two pieces meet.
QVector<QPointF> intersections(const Piece &a, const Piece &b) {
    if (!a.arc && !b.arc) {
        const QPointF da = a.end - a.start, db = b.end - b.start;
        const double den = cross(da, db);
        // The cross product is the product of the lengths and the sine of the angle between them,
        // so this limit is on the angle alone, whatever the lengths. Parallel supports have no
        // single meeting point.
        if (std::abs(den) <= 1e-12 * length(da) * length(db))
            return {};
        const double t = cross(b.start - a.start, db) / den;
        return {a.start + da * t};
    }
    if (!a.arc)
        return lineCircle(a.start, a.end, b.center, b.radius);
    if (!b.arc)
        return lineCircle(b.start, b.end, a.center, a.radius);
    return circleCircle(a.center, a.radius, b.center, b.radius);
}

// One piece of the offset curve in the making; `corner` is the old vertex before it, when the piece
// before it in the result is still its old neighbour.
struct OffsetPiece {
    Piece raw;
    std::optional<QPointF> corner;
};

// The minor arc about `center` from p to q.
Piece connector(const QPointF &center, const QPointF &p, const QPointF &q, double width) {
    Piece c;
    c.arc = true;
    c.center = center;
    c.radius = length(p - center);
    c.start = p;
    c.end = q;
    // Wrapping the turn picks the shorter way round, and its sign gives the direction. Both p and
    // q must lie equally far from the center, as they do when both were moved by one distance from
    // the same vertex.
    const double turn = wrapped(angleOf(q - center) - angleOf(p - center));
    c.ccw = turn > 0;
    c.sweep = std::abs(turn);
    c.startWidth = c.endWidth = width;
    return c;
}

// Joins, trims and drops pieces until every piece keeps a positive length. Returns the finished pieces
// (connectors included), or an empty list when nothing is left.
QVector<Piece> joinPieces(QVector<OffsetPiece> pieces, bool closed, double eps) {
    // A round that does not finish removes at least one piece, so this many rounds are enough.
    // Each round starts again from the raw pieces, because dropping one changes which supports
    // have to meet.
    for (int round = 0; round <= pieces.size() + 1; ++round) {
        const int n = pieces.size();
        // A single piece cannot enclose an outline, so a closed polyline needs two.
        if (n == 0 || (closed && n < 2))
            return {};
        QVector<Piece> trimmed;
        trimmed.reserve(n);
        for (const OffsetPiece &p : pieces)
            trimmed.append(p.raw);
        // after[i]: a connector after piece i, where pieces i and i + 1 do not meet.
        std::vector<std::optional<Piece>> after(n);
        const int joints = closed ? n : n - 1;
        for (int i = 0; i < joints; ++i) {
            const int j = (i + 1) % n;
            const Piece &a = pieces[i].raw, &b = pieces[j].raw;
            // Ends that already touch, as after collinear segments or tangent arcs, are averaged.
            // Their supports may be parallel or only just touch, where an intersection is missing
            // or badly placed.
            if (length(a.end - b.start) <= eps) {
                trimmed[i].end = trimmed[j].start = (a.end + b.start) / 2;
                continue;
            }
            // A circle can be hit twice; the hit nearest the old corner is the one that continues
            // the shape. Without a corner the middle of the gap stands in.
            const QPointF reference = pieces[j].corner.value_or((a.end + b.start) / 2);
            const QVector<QPointF> hits = intersections(a, b);
            if (!hits.isEmpty()) {
                QPointF best = hits[0];
                for (const QPointF &h : hits)
                    if (length(h - reference) < length(best - reference))
                        best = h;
                trimmed[i].end = trimmed[j].start = best;
            } else if (pieces[j].corner) {
                // With the corner known, an arc about it keeps the offset distance. Between pieces
                // that were not neighbours there is no such centre, and a straight line bridges
                // the gap.
                after[i] = connector(*pieces[j].corner, a.end, b.start, a.endWidth);
            } else {
                Piece line;
                line.start = a.end;
                line.end = b.start;
                after[i] = line;
            }
        }
        // A piece the joins turned around has been consumed by the offset.
        QVector<int> consumed;
        for (int i = 0; i < n; ++i) {
            Piece &t = trimmed[i];
            const Piece &raw = pieces[i].raw;
            if (!t.arc) {
                // The trimmed piece is projected on its raw direction. A negative or tiny length
                // means its two trims have passed or met each other.
                if (dot(t.end - t.start, raw.end - raw.start) <= eps * length(raw.end - raw.start))
                    consumed.append(i);
                continue;
            }
            // The new sweep is the old one corrected by how far each end moved. If a
            // counter-clockwise arc of 1.5 has its start moved forward by 0.2 and its end back by
            // 0.3, then 1.0 is left; ends that pass each other make it negative.
            const double moveStart = wrapped(angleOf(t.start - t.center) - angleOf(raw.start - raw.center));
            const double moveEnd = wrapped(angleOf(t.end - t.center) - angleOf(raw.end - raw.center));
            t.sweep = raw.sweep + (moveEnd - moveStart) * raw.travel();
            if (t.sweep * t.radius <= eps)
                consumed.append(i);
        }
        if (consumed.isEmpty()) {
            QVector<Piece> out;
            for (int i = 0; i < n; ++i) {
                out.append(trimmed[i]);
                if (after[i])
                    out.append(*after[i]);
            }
            return out;
        }
        // Removing from the back keeps the remaining indices valid. The piece after a removed one
        // forgets its corner, as its new predecessor did not share that vertex.
        for (int k = consumed.size() - 1; k >= 0; --k) {
            const int i = consumed[k];
            const int m = pieces.size();
            if (m > 1)
                pieces[(i + 1) % m].corner.reset();
            pieces.remove(i);
        }
    }
    return {};
}

// Positive for a counter-clockwise outline. No edge from the last point to the first is added, so
// the list must end where it begins.
double signedArea(const QVector<QPointF> &pts) {
    double area = 0;
    for (int i = 0; i + 1 < pts.size(); ++i)
        area += cross(pts[i], pts[i + 1]);
    return area / 2;
}

Status offsetPolyline(const PolylineGeom &pl, double distance, const QPointF &side, PolylineGeom *out) {
    double size = 0;
    for (const PolylineVertex &v : pl.vertices)
        size = std::max({size, std::abs(v.point.x()), std::abs(v.point.y())});
    // Rounding errors grow with the coordinates, so the tolerance does too: coordinates near
    // 1,000,000 give about 0.001.
    const double eps = 1e-9 * std::max(1.0, size + distance);
    const QVector<Piece> pieces = piecesOf(pl, eps);
    if (pieces.isEmpty())
        return Status::failure(QStringLiteral("多段线没有可以偏移的线段"));

    // The side is judged against the piece nearest the point.
    int nearest = 0;
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < pieces.size(); ++i) {
        const double d = length(closestPoint(pieces[i], side) - side);
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    const int sign = sideOf(pieces[nearest], side, eps);
    // sideOf looks at the unbounded support, so a point on the extension of the nearest segment is
    // refused as well.
    if (sign == 0 || best <= eps)
        return noSide();
    const double d = distance * sign;

    QVector<OffsetPiece> moved;
    for (int i = 0; i < pieces.size(); ++i) {
        const std::optional<Piece> o = offsetPiece(pieces[i], d, eps);
        if (!o)
            continue; // an arc the offset shrinks to nothing
        OffsetPiece op;
        op.raw = *o;
        if (i > 0 || pl.closed) {
            const Piece &previous = pieces[(i + pieces.size() - 1) % pieces.size()];
            // The predecessor is offset again only to learn whether it survives. The corner is
            // recorded just when both pieces remain and really met there, which joinPieces relies
            // on.
            const bool previousKept = offsetPiece(previous, d, eps).has_value();
            if (previousKept && length(previous.end - pieces[i].start) <= eps)
                op.corner = pieces[i].start;
        }
        moved.append(op);
    }
    const QVector<Piece> joined = joinPieces(moved, pl.closed, eps);
    if (joined.isEmpty())
        return tooFar();

    // The copy keeps the polyline's other settings while its vertices are rebuilt.
    PolylineGeom result = pl;
    result.vertices.clear();
    for (const Piece &p : joined) {
        VertexExtras widths;
        widths.startWidth = p.startWidth;
        widths.endWidth = p.endWidth;
        // Each piece supplies its start vertex only, as its end is the start of the next. The
        // bulge reverses the conversion in piecesOf: a clockwise half circle gives -tan(pi/4) =
        // -1.
        result.vertices.append(PolylineVertex(p.start, p.arc ? std::tan(p.sweep / 4) * p.travel() : 0), widths);
    }
    if (!pl.closed) {
        PolylineVertex last;
        last.point = joined.last().end;
        result.vertices.append(last);
    } else {
        // A closed outline must keep its turning direction, and shrink when offset inwards.
        const double tol = std::max(eps, size * 1e-4);
        const double before = signedArea(polylinePoints(pl, tol));
        const double after = signedArea(polylinePoints(result, tol));
        // Left is inwards when the outline runs counter-clockwise, so equal signs mean shrinking.
        // A 10 by 10 square offset inwards by 2 goes from area 100 to 36 and passes.
        const bool inwards = (before > 0) == (d > 0);
        if ((before > 0) != (after > 0) || (inwards && std::abs(after) >= std::abs(before)) ||
            std::abs(after) <= eps * eps)
            return tooFar();
    }
    *out = result;
    return Status::success();
}

} // namespace

Status offsetEntity(const Entity &entity, double distance, const QPointF &side, Entity *result) {
    if (!std::isfinite(distance) || !(distance > 0))
        return Status::failure(QStringLiteral("偏移距离必须大于零"));
    // All changes go to this copy, so result may be the same object as entity.
    Entity out = entity;
    Status status = Status::success();
    if (const auto *g = entity.as<LineGeom>()) {
        Piece p;
        p.start = g->start;
        p.end = g->end;
        if (length(p.end - p.start) <= 0)
            return Status::failure(QStringLiteral("直线的长度为零，无法偏移"));
        const double eps = 1e-12 * std::max(1.0, length(p.end) + length(p.start));
        const int sign = sideOf(p, side, eps);
        if (sign == 0)
            return noSide();
        // A straight piece cannot collapse, so the optional holds a value here.
        const Piece o = *offsetPiece(p, distance * sign, eps);
        out.geom = LineGeom{o.start, o.end};
    } else if (entity.type() == EntityType::Circle || entity.type() == EntityType::Arc) {
        const QPointF center =
            entity.as<CircleGeom>() ? entity.as<CircleGeom>()->center : entity.as<ArcGeom>()->center;
        const double radius =
            entity.as<CircleGeom>() ? entity.as<CircleGeom>()->radius : entity.as<ArcGeom>()->radius;
        const double fromCenter = length(side - center);
        if (std::abs(fromCenter - radius) <= 1e-12 * std::max(1.0, radius))
            return noSide();
        // A point inside shrinks the radius and one outside grows it: radius 5 and distance 2 give
        // 3 or 7. An arc keeps its angles.
        const double newRadius = fromCenter < radius ? radius - distance : radius + distance;
        if (!(newRadius > 1e-12 * std::max(1.0, radius)))
            return Status::failure(QStringLiteral("偏移后半径将小于或等于零，无法偏移"));
        if (auto *c = out.as<CircleGeom>())
            c->radius = newRadius;
        else
            out.as<ArcGeom>()->radius = newRadius;
    } else if (const auto *g = entity.as<PolylineGeom>()) {
        PolylineGeom pl;
        status = offsetPolyline(*g, distance, side, &pl);
        // After a failure pl is still empty, but then the status stops out from reaching the
        // caller.
        out.geom = pl;
    } else {
        return Status::failure(QStringLiteral("无法偏移该对象（%1）：只能偏移直线、圆、圆弧和多段线")
                                   .arg(entityTypeName(entity)));
    }
    if (status)
        *result = out;
    return status;
}

} // namespace cad
