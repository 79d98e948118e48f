/*
 * Rounds or bevels the corner between two objects, between adjacent segments of one polyline, or
 * at the straight corners of a whole polyline. For the first two, the picks become Sides, a
 * geometry function finds a Corner, and the objects are trimmed or the polyline rebuilt around it.
 * The whole-polyline functions skip Sides and cut the vertices by distances and a bulge passed in
 * as functions. Where a Status is returned, the output is written after the last check that can
 * fail, so a failure leaves it unchanged.
 */
#include "cornergeometry.h"

#include "curvepath.h"

#include <QtMath>
#include <algorithm>
#include <cmath>
#include <functional>

namespace cad {

namespace {

constexpr double kEps = 1e-9;
constexpr double kTwoPi = 2 * M_PI;

double cross(const QPointF &a, const QPointF &b) {
    return a.x() * b.y() - a.y() * b.x();
}
double dot(const QPointF &a, const QPointF &b) {
    return a.x() * b.x() + a.y() * b.y();
}
double lengthOf(const QPointF &v) {
    return std::hypot(v.x(), v.y());
}
QPointF unit(const QPointF &v) {
    const double l = lengthOf(v);
    return l > 0 ? v / l : QPointF();
}
QPointF perpendicular(const QPointF &v) {
    return QPointF(-v.y(), v.x());
}
double angleOf(const QPointF &v) {
    return std::atan2(v.y(), v.x());
}
double wrap(double a) {
    a = std::fmod(a, kTwoPi);
    return a < 0 ? a + kTwoPi : a;
}

const QString kTooLarge = QStringLiteral("对象太短或半径太大，无法圆角。");
const QString kChamferTooLarge = QStringLiteral("对象太短或距离太大，无法倒角。");

// One side of a corner: the object's path, the segment that takes part and where it was picked.
struct Side {
    CurvePath path;
    int span = 0;
    // Parameters along the path count segments: the whole part names the segment, the rest is the
    // place on it, so 2.5 is half way along the third.
    double pickParam = 0;
    QPointF pick;

    bool isCircle() const { return path.kind() == CurvePath::Kind::Circle; }
    const PathSpan &primitive() const { return path.spans()[span]; }
};

std::optional<Side> sideOf(const Entity &entity, const QPointF &pick) {
    std::optional<CurvePath> path = CurvePath::of(entity);
    if (!path || path->spans().isEmpty())
        return std::nullopt;
    Side side{*path, 0, 0, pick};
    side.pickParam = path->nearestParam(pick);
    // On a vertex, the segment nearer the pick's own side.
    int span = std::clamp(int(std::floor(side.pickParam)), 0, path->spans().size() - 1);
    // At a vertex the floor above gives the later segment, so the distances to the two midpoints
    // decide whether the earlier one was meant.
    const double local = side.pickParam - span;
    if (local < kEps && span > 0) {
        const PathSpan &before = path->spans()[span - 1], &after = path->spans()[span];
        if (lengthOf(before.at(0.5) - pick) < lengthOf(after.at(0.5) - pick))
            span -= 1;
    }
    side.span = span;
    return side;
}

// The parameter of a point of the side's segment (or of its line or circle): past the segment only
// where the path can run on there.
std::optional<double> paramOnSide(const Side &side, const QPointF &point) {
    const PathSpan &s = side.primitive();
    double u = 0;
    if (!s.isArc) {
        const QPointF d = s.p1 - s.p0;
        u = dot(point - s.p0, d) / dot(d, d);
    } else {
        const double magnitude = std::abs(s.sweep);
        const double direction = s.sweep >= 0 ? 1 : -1;
        // The angle from the arc's start, measured the way the arc runs, as a fraction of its
        // sweep. On a quarter arc a full turn is 4, so a point 30 degrees before the start comes
        // out as 3.67; being nearer to the start than to the end, it becomes -0.33.
        u = wrap(direction * (angleOf(point - s.center) - s.a0)) / magnitude;
        const double full = kTwoPi / magnitude;
        if (u > 1 + kEps && (u - 1) > (full - u))
            u -= full; // nearer before the start than past the end
    }
    if (side.path.isClosed())
        return side.span + std::clamp(u, 0.0, 1.0);
    const int last = side.path.spans().size() - 1;
    // On an open path the first segment may run back before its start and the last one past its
    // end. Elsewhere a neighbour is in the way and there is no parameter to give.
    if (u < -kEps && (side.span != 0 || !side.path.canExtend()))
        return std::nullopt;
    if (u > 1 + kEps && (side.span != last || !side.path.canExtend()))
        return std::nullopt;
    return side.span + u;
}

// The side after the corner at parameter `t`: the part that goes from `t` the way `away` points
// (lengthened to `t` where `t` lies past the end toward the corner). Nothing when that part is empty:
// the corner lies past the side's far end. A circle stays whole.
std::optional<Entity> keptPart(const Side &side, double t, const QPointF &away) {
    if (side.isCircle())
        return side.path.entity();
    const double end = side.path.end();
    // The sign tells whether the part that stays runs with the path or against it. With it, the
    // piece is t to the end, and a t below 0 lengthens the start; against it, the piece is 0 to t,
    // and a t past the end lengthens that end.
    if (dot(side.primitive().derivative(t - side.span), away) > 0)
        return t < end - kEps ? side.path.piece(t, end) : std::nullopt;
    return t > kEps ? side.path.piece(0, t) : std::nullopt;
}

// Where the corner's sides end, and what joins them.
struct Corner {
    QPointF t1, t2;
    QPointF away1, away2; // from t1 and t2 into the parts that stay
    QPointF center;
    double radius = 0; // 0: no arc (a sharp corner, or a chamfer's line)
    bool counterClockwise = true; // the arc from t1 to t2
};

// The signed sweep of the arc from t1 to t2.
double cornerSweep(const Corner &c) {
    // From 350 to 10 degrees this gives 20 counterclockwise and -340 clockwise; wrapping the
    // difference is what carries it over the zero angle.
    const double a1 = angleOf(c.t1 - c.center), a2 = angleOf(c.t2 - c.center);
    return c.counterClockwise ? wrap(a2 - a1) : -wrap(a1 - a2);
}

// The infinite line of a straight segment or the circle of a curved one, offset by `d` both ways.
QVector<PathSpan> offsets(const PathSpan &s, double d) {
    // A circle of radius d that touches a line or circle has its centre at distance d from it, so
    // filletGeometry() looks for fillet centres where the offsets of both sides meet. A circle no
    // larger than d has no inner offset.
    QVector<PathSpan> out;
    if (!s.isArc) {
        const QPointF n = unit(perpendicular(s.p1 - s.p0)) * d;
        out << PathSpan::line(s.p0 + n, s.p1 + n) << PathSpan::line(s.p0 - n, s.p1 - n);
    } else {
        out << PathSpan::arc(s.center, s.radius + d, 0, kTwoPi);
        if (s.radius - d > kEps)
            out << PathSpan::arc(s.center, s.radius - d, 0, kTwoPi);
    }
    return out;
}

// Where two infinite lines or whole circles meet.
QVector<QPointF> meet(const PathSpan &a, const PathSpan &b) {
    QVector<QPointF> out;
    if (!a.isArc && !b.isArc) {
        const QPointF r = a.p1 - a.p0, s = b.p1 - b.p0;
        // Solves a.p0 + r * u = b.p0 + s * v for u by crossing both sides with s.
        const double denom = cross(r, s);
        if (std::abs(denom) > 1e-12 * lengthOf(r) * lengthOf(s))
            out.append(a.p0 + r * (cross(b.p0 - a.p0, s) / denom));
        return out;
    }
    if (a.isArc && !b.isArc)
        return meet(b, a);
    if (!a.isArc) {
        const QPointF d = unit(a.p1 - a.p0);
        const QPointF foot = a.p0 + d * dot(b.center - a.p0, d);
        // The meeting points lie half a chord either side of the foot of the perpendicular from
        // the centre. The slack in the limit lets a tangent line through despite rounding, and
        // max() then keeps the root real.
        const double h = lengthOf(foot - b.center);
        if (h > b.radius * (1 + 1e-12))
            return out;
        const double half = std::sqrt(std::max(0.0, b.radius * b.radius - h * h));
        out << foot - d * half;
        if (half > kEps * b.radius)
            out << foot + d * half;
        return out;
    }
    const double dist = lengthOf(b.center - a.center);
    if (dist == 0 || dist > a.radius + b.radius + kEps || dist < std::abs(a.radius - b.radius) - kEps)
        return out;
    // Distance from a's centre to the line through both points: radii 3 and 4 with centres 5 apart
    // give 1.8, and h is then 2.4.
    const double along = (a.radius * a.radius - b.radius * b.radius + dist * dist) / (2 * dist);
    const double h = std::sqrt(std::max(0.0, a.radius * a.radius - along * along));
    const QPointF u = (b.center - a.center) / dist;
    const QPointF mid = a.center + u * along;
    out << mid + perpendicular(u) * h;
    if (h > kEps * a.radius)
        out << mid - perpendicular(u) * h;
    return out;
}

// The point of a segment's line or circle nearest `p`.
QPointF foot(const PathSpan &s, const QPointF &p) {
    if (!s.isArc) {
        const QPointF d = unit(s.p1 - s.p0);
        return s.p0 + d * dot(p - s.p0, d);
    }
    return s.center + unit(p - s.center) * s.radius;
}

// The ray of a line from the corner x toward the pick (toward the far end when the pick is on x).
QPointF rayTowardPick(const PathSpan &line, const QPointF &x, const QPointF &pick) {
    const QPointF d = unit(line.p1 - line.p0);
    // Measured from the corner, not from the segment's start. For a line from 0 to 10 with the
    // corner at 2, a pick at 1 gives the ray back toward 0, and a pick on the corner the ray
    // toward 10.
    double side = dot(foot(line, pick) - x, d);
    if (std::abs(side) < kEps * (1 + lengthOf(line.p1 - line.p0)))
        side = lengthOf(line.p1 - x) > lengthOf(line.p0 - x) ? 1 : -1;
    return side > 0 ? d : -d;
}

// This limit is wider than the one in meet(), so two lines that pass as not parallel have a
// meeting point, and callers may take the first without looking. A segment without length counts
// as parallel to anything.
bool parallel(const PathSpan &a, const PathSpan &b) {
    const QPointF r = a.p1 - a.p0, s = b.p1 - b.p0;
    return std::abs(cross(r, s)) <= 1e-10 * lengthOf(r) * lengthOf(s);
}

// Sets the arc's direction from the way side one leaves t1 into it.
void orientArc(Corner &c) {
    // Going on from side one into the arc means going against away1. The perpendicular of the
    // radius at t1 is the counterclockwise tangent, so a positive dot product means the arc turns
    // that way.
    const QPointF into = -c.away1;
    c.counterClockwise = dot(into, perpendicular(c.t1 - c.center)) > 0;
}

Status filletGeometry(const Side &a, const Side &b, double radius, Corner *out) {
    const PathSpan &pa = a.primitive(), &pb = b.primitive();
    Corner c;
    if (!pa.isArc && !pb.isArc) {
        if (parallel(pa, pb)) {
            // A half circle from the first line's end nearer its pick across to the second line.
            const QPointF d = unit(pa.p1 - pa.p0);
            const double gap = std::abs(cross(pb.p0 - pa.p0, d));
            if (gap < kEps * (1 + lengthOf(pa.p1 - pa.p0)))
                return Status::failure(QStringLiteral("直线共线，无法圆角。"));
            const bool nearStart = lengthOf(a.pick - pa.p0) < lengthOf(a.pick - pa.p1);
            c.t1 = nearStart ? pa.p0 : pa.p1;
            c.t2 = foot(pb, c.t1);
            // One direction serves both lines, even when the second runs the other way, because
            // keptPart() compares it with each line's own direction.
            c.away1 = c.away2 = nearStart ? d : -d;
            c.center = (c.t1 + c.t2) / 2;
            c.radius = gap / 2;
            c.counterClockwise = dot(-c.away1, perpendicular(c.t1 - c.center)) > 0;
            *out = c;
            return Status::success();
        }
        const QPointF x = meet(pa, pb).first();
        const QPointF r1 = rayTowardPick(pa, x, a.pick), r2 = rayTowardPick(pb, x, b.pick);
        c.away1 = r1;
        c.away2 = r2;
        if (radius <= 0) {
            c.t1 = c.t2 = x;
            *out = c;
            return Status::success();
        }
        const double theta = std::acos(std::clamp(dot(r1, r2), -1.0, 1.0));
        if (theta < 1e-9 || theta > M_PI - 1e-9)
            return Status::failure(QStringLiteral("直线共线，无法圆角。"));
        // Each tangent point, the corner and the centre make a right triangle with half the angle
        // at the corner. Lines at a right angle with radius 2 are touched 2 from the corner, with
        // the centre 2.83 from it along the bisector.
        const double along = radius / std::tan(theta / 2);
        c.t1 = x + r1 * along;
        c.t2 = x + r2 * along;
        c.center = x + unit(r1 + r2) * (radius / std::sin(theta / 2));
        c.radius = radius;
        orientArc(c);
        *out = c;
        return Status::success();
    }
    // A line and a circle, or two circles: the corner nearest the picks.
    const auto score = [&](const QPointF &p1, const QPointF &p2) {
        // The loops below can find up to eight centres, so the tangent points are weighed against
        // the picks and the smallest sum of distances wins.
        return lengthOf(p1 - a.pick) + lengthOf(p2 - b.pick);
    };
    bool found = false;
    double best = 0;
    if (radius <= 0) {
        for (const QPointF &x : meet(pa, pb)) {
            if (!found || score(x, x) < best) {
                best = score(x, x);
                c.t1 = c.t2 = x;
                found = true;
            }
        }
        if (!found)
            return Status::failure(QStringLiteral("对象不相交，无法圆角。"));
        c.away1 = a.pick - c.t1;
        c.away2 = b.pick - c.t2;
        *out = c;
        return Status::success();
    }
    for (const PathSpan &oa : offsets(pa, radius)) {
        for (const PathSpan &ob : offsets(pb, radius)) {
            for (const QPointF &center : meet(oa, ob)) {
                const QPointF t1 = foot(pa, center), t2 = foot(pb, center);
                // Candidates are dropped when both tangent points fall together, which leaves no
                // arc, or when one lies where its object cannot reach even if lengthened.
                if (lengthOf(t1 - t2) < kEps * radius || !paramOnSide(a, t1) || !paramOnSide(b, t2))
                    continue;
                if (!found || score(t1, t2) < best) {
                    best = score(t1, t2);
                    c.t1 = t1;
                    c.t2 = t2;
                    c.center = center;
                    found = true;
                }
            }
        }
    }
    if (!found)
        return Status::failure(kTooLarge);
    c.radius = radius;
    // The arc leaves each side along the side's tangent, toward the other end of the arc.
    const auto away = [](const Side &side, const QPointF &at, const QPointF &other) {
        const PathSpan &s = side.primitive();
        // The arc sets out along the tangent that points toward its other end, which picks the arc
        // of less than half a turn; what stays of the side lies the opposite way.
        const QPointF tangent = s.isArc ? perpendicular(at - s.center) : s.p1 - s.p0;
        return dot(tangent, other - at) > 0 ? -tangent : tangent;
    };
    c.away1 = away(a, c.t1, c.t2);
    c.away2 = away(b, c.t2, c.t1);
    orientArc(c);
    *out = c;
    return Status::success();
}

Status chamferGeometry(const Side &a, const Side &b, double d1, double d2, Corner *out) {
    const PathSpan &pa = a.primitive(), &pb = b.primitive();
    if (pa.isArc || pb.isArc)
        return Status::failure(QStringLiteral("只能对直线和多段线的直线段倒角。"));
    if (parallel(pa, pb))
        return Status::failure(QStringLiteral("直线平行，无法倒角。"));
    const QPointF x = meet(pa, pb).first();
    Corner c;
    c.away1 = rayTowardPick(pa, x, a.pick);
    c.away2 = rayTowardPick(pb, x, b.pick);
    // The distances are measured from where the lines meet, even if that lies beyond the segments.
    // The radius stays 0, so applyCorner() joins the ends with a line, or with nothing when both
    // distances are 0.
    c.t1 = x + c.away1 * d1;
    c.t2 = x + c.away2 * d2;
    *out = c;
    return Status::success();
}

// The two sides as the corner leaves them (with `trim`), and the arc or line between them.
Status applyCorner(const Side &a, const Side &b, const Corner &c, bool trim, const QString &tooLarge,
                   CornerResult *result) {
    CornerResult r;
    r.first = a.path.entity();
    r.second = b.path.entity();
    if (trim) {
        const std::optional<double> t1 = paramOnSide(a, c.t1), t2 = paramOnSide(b, c.t2);
        if (!t1 || !t2)
            return Status::failure(tooLarge);
        const std::optional<Entity> first = keptPart(a, *t1, c.away1), second = keptPart(b, *t2, c.away2);
        if (!first || !second)
            return Status::failure(tooLarge);
        r.first = *first;
        r.second = *second;
        r.first.keep = a.path.entity().keep;
        r.second.keep = b.path.entity().keep;
    }
    if (lengthOf(c.t1 - c.t2) > 0) {
        Entity joint;
        // The joint takes the first object's properties, so the order in which the two are given
        // matters.
        joint.props = a.path.entity().props;
        if (c.radius > 0) {
            const double s = qRadiansToDegrees(wrap(angleOf(c.t1 - c.center)));
            const double e = qRadiansToDegrees(wrap(angleOf(c.t2 - c.center)));
            // ArcGeom runs counterclockwise from its start to its end angle, so a clockwise joint
            // swaps them: from 90 down to 0 is kept as 0 to 90.
            joint.geom = c.counterClockwise ? ArcGeom{c.center, c.radius, s, e} : ArcGeom{c.center, c.radius, e, s};
        } else {
            joint.geom = LineGeom{c.t1, c.t2};
        }
        r.joint = joint;
    }
    *result = r;
    return Status::success();
}

bool usableKind(const Entity &e) {
    return e.as<LineGeom>() || e.as<ArcGeom>() || e.as<CircleGeom>() || e.as<PolylineGeom>();
}

// Two sides of a corner of different objects; closed polylines take part only in their own corners.
Status sidesOf(const CornerSide &first, const CornerSide &second, bool straightOnly, std::optional<Side> *a,
               std::optional<Side> *b) {
    for (const CornerSide *side : {&first, &second}) {
        const Entity &e = side->entity;
        const bool kind = straightOnly ? (e.as<LineGeom>() || e.as<PolylineGeom>()) : usableKind(e);
        if (!kind)
            return Status::failure(straightOnly ? QStringLiteral("只能对直线和多段线的直线段倒角。")
                                                : QStringLiteral("无法对该对象圆角。"));
        if (const auto *pl = e.as<PolylineGeom>(); pl && pl->closed)
            return Status::failure(QStringLiteral("闭合多段线只能与其自身的线段组成角。"));
    }
    *a = sideOf(first.entity, first.pick);
    *b = sideOf(second.entity, second.pick);
    if (!*a || !*b)
        return Status::failure(QStringLiteral("对象没有长度。"));
    return Status::success();
}

// A corner inside one polyline between the adjacent segments picked.
Status polylineCorner(const Entity &polyline, const QPointF &firstPick, const QPointF &secondPick,
                      const std::function<Status(const Side &, const Side &, Corner *)> &geometry,
                      const QString &tooLarge, Entity *result) {
    if (!polyline.as<PolylineGeom>())
        return Status::failure(QStringLiteral("对象不是多段线。"));
    std::optional<Side> a = sideOf(polyline, firstPick), b = sideOf(polyline, secondPick);
    if (!a || !b)
        return Status::failure(QStringLiteral("对象没有长度。"));
    const int n = a->path.spans().size();
    const bool closed = a->path.isClosed();
    // From here on a is the segment that leads into the corner and b the one that leaves it. In a
    // closed polyline of four segments, 3 leads into 0.
    if (b->span == a->span + 1 || (closed && a->span == n - 1 && b->span == 0)) {
        // in order
    } else if (a->span == b->span + 1 || (closed && b->span == n - 1 && a->span == 0)) {
        std::swap(a, b);
    } else {
        return Status::failure(QStringLiteral("只能在多段线的相邻线段之间组成角。"));
    }
    Corner c;
    const Status made = geometry(*a, *b, &c);
    if (!made)
        return made;
    // The corner must lie on the two segments themselves.
    const auto localOf = [](const Side &side, const QPointF &p) -> std::optional<double> {
        const std::optional<double> t = paramOnSide(side, p);
        // On an open polyline paramOnSide() may answer with a place beyond the first or last
        // segment. Such a corner is refused here, and the clamp takes away what kEps let through.
        if (!t || *t < side.span - kEps || *t > side.span + 1 + kEps)
            return std::nullopt;
        return std::clamp(*t, double(side.span), double(side.span + 1));
    };
    const std::optional<double> t1 = localOf(*a, c.t1), t2 = localOf(*b, c.t2);
    if (!t1 || !t2)
        return Status::failure(tooLarge);
    const double jointBulge = c.radius > 0 ? bulgeOfSweep(cornerSweep(c)) : 0;
    const bool sharp = lengthOf(c.t1 - c.t2) == 0;
    const CurvePath &path = a->path;
    PolylineGeom out = *polyline.as<PolylineGeom>();
    out.vertices.clear();
    if (closed) {
        // What stays runs from t2 all the way round to t1, so t1 is moved one lap on when it comes
        // first. On a square with t1 at 0.8 and t2 at 1.2, the piece is 1.2 to 4.8; across the
        // closing vertex, 0.2 to 3.8 needs no lap.
        double to = *t1;
        if (to <= *t2)
            to += path.end();
        const std::optional<Entity> round = path.piece(*t2, to);
        if (!round)
            return Status::failure(tooLarge);
        out.vertices = round->as<PolylineGeom>()->vertices;
        // The last vertex is t1, and its segment closes the polyline back to t2, which makes it
        // the joint. In a sharp corner both are one point, so the copy goes.
        if (sharp)
            out.vertices.removeLast();
        else
            out.vertices.last().bulge = jointBulge;
        out.closed = true;
    } else {
        // Either part is empty when the cut takes the whole end segment; then its cut point alone
        // stands in for it, t1 in front and, unless the corner is sharp, t2 behind.
        const std::optional<Entity> before = path.piece(0, *t1), after = path.piece(*t2, path.end());
        if (before)
            out.vertices = before->as<PolylineGeom>()->vertices;
        else
            out.vertices = {PolylineVertex{c.t1, 0}};
        out.vertices.last().bulge = sharp ? 0 : jointBulge;
        if (after) {
            PolylineVertices rest = after->as<PolylineGeom>()->vertices;
            if (sharp)
                rest.removeFirst();
            out.vertices += rest;
        } else if (!sharp) {
            out.vertices.append(PolylineVertex{c.t2, 0});
        }
        out.closed = false;
    }
    if (out.vertices.size() < 2)
        return Status::failure(tooLarge);
    *result = polyline;
    result->geom = out;
    return Status::success();
}

// The straight corners of a polyline: for each vertex between two straight segments of length, the
// unit directions toward its neighbours and their lengths.
struct StraightCorner {
    int vertex = -1;
    QPointF toPrevious, toNext;
    double previousLength = 0, nextLength = 0;
    double turn = 0; // > 0 left
};

QVector<StraightCorner> straightCorners(const PolylineGeom &pl) {
    QVector<StraightCorner> out;
    const int n = pl.vertices.size();
    for (int k = 0; k < n; ++k) {
        if (!pl.closed && (k == 0 || k == n - 1))
            continue;
        const int prev = (k + n - 1) % n, next = (k + 1) % n;
        // A vertex's bulge belongs to the segment that starts there, so the previous vertex tells
        // about the segment coming in and this one about the one going out.
        if (pl.vertices[prev].bulge != 0 || pl.vertices[k].bulge != 0)
            continue;
        const QPointF v = pl.vertices[k].point;
        const QPointF toPrev = pl.vertices[prev].point - v, toNext = pl.vertices[next].point - v;
        if (lengthOf(toPrev) == 0 || lengthOf(toNext) == 0)
            continue;
        StraightCorner c;
        c.vertex = k;
        c.toPrevious = unit(toPrev);
        c.toNext = unit(toNext);
        c.previousLength = lengthOf(toPrev);
        c.nextLength = lengthOf(toNext);
        // Coming in along -toPrev and going out along toNext: (10, 0) then (0, 10) gives 100, a
        // left turn.
        c.turn = cross(-toPrev, toNext);
        if (std::abs(cross(c.toPrevious, c.toNext)) < 1e-12)
            continue; // straight on, or turning back on itself: no corner
        out.append(c);
    }
    return out;
}

// Cuts every corner of a polyline by the distances `need(c)` gives (along the previous and the next
// segment), with the bulge of what joins the cut ends; corners whose segments are too short stay.
PolylineGeom cutCorners(const PolylineGeom &pl, const std::function<std::pair<double, double>(const StraightCorner &)> &need,
                        const std::function<double(const StraightCorner &)> &bulge, int *done, int *tooShort) {
    const QVector<StraightCorner> corners = straightCorners(pl);
    const int n = pl.vertices.size();
    QVector<std::pair<double, double>> needs(n, {0, 0});
    for (const StraightCorner &c : corners)
        needs[c.vertex] = need(c);
    *done = 0;
    *tooShort = 0;
    QVector<bool> cut(n, false);
    for (const StraightCorner &c : corners) {
        const int prev = (c.vertex + n - 1) % n, next = (c.vertex + 1) % n;
        const double beforeUsed = needs[prev].second, afterUsed = needs[next].first;
        const auto [back, ahead] = needs[c.vertex];
        // On a segment of 10 with 6 needed at both ends, 12 does not fit and both corners stay. A
        // neighbour's need counts even when that neighbour itself stays, so the outcome does not
        // depend on the order of the corners.
        if (back + beforeUsed > c.previousLength + kEps || ahead + afterUsed > c.nextLength + kEps) {
            ++*tooShort;
            continue;
        }
        if (back > 0 || ahead > 0) {
            cut[c.vertex] = true;
            ++*done;
        }
    }
    PolylineGeom out = pl;
    out.vertices.clear();
    for (int k = 0; k < n; ++k) {
        const PolylineVertex &v = pl.vertices[k];
        const auto found = std::find_if(corners.begin(), corners.end(), [k](const StraightCorner &c) { return c.vertex == k; });
        if (!cut[k] || found == corners.end()) {
            out.vertices.appendFrom(pl.vertices, k);
            continue;
        }
        // The two ends of the cut keep the corner's widths; its extended data belonged to the corner.
        PolylineVertex in = v, outV = v;
        in.point = v.point + found->toPrevious * needs[k].first;
        // The joint is the segment that starts at the first cut end, so the bulge goes there; the
        // second end keeps the corner's own, which is 0 between straight segments.
        in.bulge = bulge(*found);
        outV.point = v.point + found->toNext * needs[k].second;
        VertexExtras widths;
        widths.startWidth = pl.vertices.startWidth(k);
        widths.endWidth = pl.vertices.endWidth(k);
        out.vertices.append(in, widths);
        if (lengthOf(outV.point - in.point) > 0)
            out.vertices.append(outV, widths);
    }
    return out;
}

} // namespace

Status filletCorner(const CornerSide &first, const CornerSide &second, double radius, bool trim,
                    CornerResult *result) {
    std::optional<Side> a, b;
    const Status sides = sidesOf(first, second, false, &a, &b);
    if (!sides)
        return sides;
    Corner c;
    const Status made = filletGeometry(*a, *b, radius, &c);
    if (!made)
        return made;
    return applyCorner(*a, *b, c, trim, kTooLarge, result);
}

Status chamferCorner(const CornerSide &first, const CornerSide &second, double firstDistance,
                     double secondDistance, bool trim, CornerResult *result) {
    std::optional<Side> a, b;
    const Status sides = sidesOf(first, second, true, &a, &b);
    if (!sides)
        return sides;
    Corner c;
    const Status made = chamferGeometry(*a, *b, firstDistance, secondDistance, &c);
    if (!made)
        return made;
    return applyCorner(*a, *b, c, trim, kChamferTooLarge, result);
}

Status chamferDistanceByAngle(const CornerSide &first, const CornerSide &second, double length, double angle,
                              double *secondDistance) {
    std::optional<Side> a = sideOf(first.entity, first.pick), b = sideOf(second.entity, second.pick);
    if (!a || !b || a->primitive().isArc || b->primitive().isArc)
        return Status::failure(QStringLiteral("只能对直线和多段线的直线段倒角。"));
    if (parallel(a->primitive(), b->primitive()))
        return Status::failure(QStringLiteral("直线平行，无法倒角。"));
    Corner c;
    // Called with distances of 0 just for the two directions. Its result needs no look, because
    // arcs and parallel lines, the two things it refuses, were sorted out above.
    chamferGeometry(*a, *b, 0, 0, &c);
    // The cut and the two sides make a triangle with theta at the corner and alpha at the first
    // cut end, so the law of sines gives the second distance. With sides at a right angle and
    // length 10, 45 degrees gives 10 and 30 degrees gives 5.77.
    const double theta = std::acos(std::clamp(dot(c.away1, c.away2), -1.0, 1.0));
    const double alpha = qDegreesToRadians(angle);
    // With alpha + theta at half a turn or more, the cut line does not meet the second side's ray.
    if (!(alpha > 0) || alpha + theta >= M_PI - 1e-9)
        return Status::failure(QStringLiteral("倒角角度与这两条直线不相容。"));
    *secondDistance = length * std::sin(alpha) / std::sin(alpha + theta);
    return Status::success();
}

Status filletPolylineCorner(const Entity &polyline, const QPointF &firstPick, const QPointF &secondPick,
                            double radius, Entity *result) {
    return polylineCorner(
        polyline, firstPick, secondPick,
        [radius](const Side &a, const Side &b, Corner *c) { return filletGeometry(a, b, radius, c); }, kTooLarge,
        result);
}

Status chamferPolylineCorner(const Entity &polyline, const QPointF &firstPick, const QPointF &secondPick,
                             double firstDistance, double secondDistance, Entity *result) {
    return polylineCorner(
        polyline, firstPick, secondPick,
        [=](const Side &a, const Side &b, Corner *c) { return chamferGeometry(a, b, firstDistance, secondDistance, c); },
        kChamferTooLarge, result);
}

PolylineGeom filletPolyline(const PolylineGeom &polyline, double radius, int *done, int *tooShort) {
    const auto need = [radius](const StraightCorner &c) {
        const double theta = std::acos(std::clamp(QPointF::dotProduct(c.toPrevious, c.toNext), -1.0, 1.0));
        const double along = radius / std::tan(theta / 2);
        return std::make_pair(along, along);
    };
    const auto bulge = [](const StraightCorner &c) {
        const double theta = std::acos(std::clamp(QPointF::dotProduct(c.toPrevious, c.toNext), -1.0, 1.0));
        // The arc turns by what the corner turns, half a turn less the angle between the segments:
        // a right angle gives a quarter turn, a corner of 30 degrees gives 150. Left turns get a
        // positive sweep.
        const double sweep = M_PI - theta;
        return bulgeOfSweep(c.turn > 0 ? sweep : -sweep);
    };
    return cutCorners(polyline, need, bulge, done, tooShort);
}

PolylineGeom chamferPolyline(const PolylineGeom &polyline, double firstDistance, double secondDistance, int *done,
                             int *tooShort) {
    // The first distance lies on the segment before each vertex and the second on the one after,
    // so a segment between two corners must hold one of each. A 10 by 4 rectangle with 3 and 2
    // needs 5 on its short sides, and all four corners stay.
    return cutCorners(
        polyline, [=](const StraightCorner &) { return std::make_pair(firstDistance, secondDistance); },
        [](const StraightCorner &) { return 0.0; }, done, tooShort);
}

PolylineGeom chamferPolylineByAngle(const PolylineGeom &polyline, double length, double angle, int *done,
                                    int *tooShort) {
    const double alpha = qDegreesToRadians(angle);
    const auto need = [=](const StraightCorner &c) {
        const double theta = std::acos(std::clamp(QPointF::dotProduct(c.toPrevious, c.toNext), -1.0, 1.0));
        if (!(alpha > 0) || alpha + theta >= M_PI - 1e-9)
            return std::make_pair(0.0, 0.0); // no chamfer of that angle fits this corner
        // The same triangle as in chamferDistanceByAngle(), solved anew for each corner: `length`
        // lies on the segment before the vertex, and the second distance changes with the corner's
        // angle.
        return std::make_pair(length, length * std::sin(alpha) / std::sin(alpha + theta));
    };
    return cutCorners(polyline, need, [](const StraightCorner &) { return 0.0; }, done, tooShort);
}

} // namespace cad
