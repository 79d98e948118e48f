/*
 * Breaks an entity into pieces laid end to end by length, then turns a distance along them into a
 * point or a direction. The factory picks a branch by geometry kind and appends pieces, each
 * starting at the running total, so the list stays sorted by start. A query finds its piece by
 * binary search and takes the share of the piece's length that is used up. Ellipses and splines go
 * through a table from length to curve parameter, then evaluate the stored curve function there,
 * so that function must be set before the table is built.
 */
#include "curvewalk.h"

#include "curves.h"
#include "splinefit.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

namespace cad {

namespace {

constexpr double kTwoPi = 2 * M_PI;

double distance(const QPointF &a, const QPointF &b) {
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

// Tabled curves get this many samples at least (a length error far below a drawing's precision).
constexpr int kMinSamples = 4096;
constexpr int kMaxSamples = 65536;

// A spline the walk can evaluate: its own control points, or those fitted through its fit points.
std::optional<SplineGeom> evaluable(const SplineGeom &s) {
    const int n = s.controlPoints.size();
    // Evaluation indexes the knots by degree and point count, so the counts must fit: a cubic with
    // 4 points needs 8 knots. Weights may be absent or one per point.
    if (n >= 2 && s.degree >= 1 && s.knots.size() == n + s.degree + 1 &&
        (s.weights.isEmpty() || s.weights.size() == n))
        return s;
    if (s.fitPoints.size() >= 2)
        return fitSpline(s.fitPoints, s.startTangent, s.endTangent, s.flags & 1);
    return std::nullopt;
}

} // namespace

void CurveWalk::addStraight(const QPointF &p0, const QPointF &p1) {
    const double length = distance(p0, p1);
    // Written negated so that a NaN length is dropped too. Since stored pieces have a positive
    // length, the queries can divide by it.
    if (!(length > 0))
        return;
    Piece piece;
    piece.kind = Piece::Straight;
    piece.from = m_length;
    piece.length = length;
    piece.p0 = p0;
    piece.p1 = p1;
    m_pieces.append(piece);
    m_length += length;
}

void CurveWalk::addCircular(const QPointF &center, double radius, double a0, double sweep) {
    // The length takes the size of the sweep while the piece keeps its sign for the direction:
    // radius 2 and a sweep of -π/2 give about 3.14, walked clockwise.
    const double length = radius * std::abs(sweep);
    if (!(length > 0) || !std::isfinite(length))
        return;
    Piece piece;
    piece.kind = Piece::Circular;
    piece.from = m_length;
    piece.length = length;
    piece.center = center;
    piece.radius = radius;
    piece.a0 = a0;
    piece.sweep = sweep;
    m_pieces.append(piece);
    m_length += length;
}

// Steps the parameter evenly and stores the chord length summed so far beside each value. The
// first entry is 0 because the sum starts from the point at t0 itself.
void CurveWalk::addTabled(double t0, double t1, int samples) {
    Piece piece;
    piece.kind = Piece::Tabled;
    piece.from = m_length;
    piece.params.reserve(samples + 1);
    piece.lengths.reserve(samples + 1);
    QPointF previous = m_curve(t0);
    double length = 0;
    for (int i = 0; i <= samples; ++i) {
        const double t = t0 + (t1 - t0) * i / samples;
        const QPointF p = m_curve(t);
        length += distance(previous, p);
        previous = p;
        piece.params.append(t);
        piece.lengths.append(length);
    }
    // A rejected table leaves the piece list and the total untouched, which makes the factory
    // return nothing.
    if (!(length > 0) || !std::isfinite(length))
        return;
    piece.length = length;
    m_pieces.append(piece);
    m_length += length;
}

std::optional<CurveWalk> CurveWalk::of(const Entity &entity) {
    CurveWalk walk;
    if (const auto *line = entity.as<LineGeom>()) {
        walk.addStraight(line->start, line->end);
    } else if (const auto *circle = entity.as<CircleGeom>()) {
        walk.addCircular(circle->center, circle->radius, 0, kTwoPi);
        walk.m_closed = true;
    } else if (const auto *arc = entity.as<ArcGeom>()) {
        // Brings an arc across 0 degrees to a positive sweep: from 350 to 10 the difference is
        // -340, which becomes 20.
        const double sweep = normalizedSweep(arc->endAngle - arc->startAngle, 360);
        walk.addCircular(arc->center, arc->radius, qDegreesToRadians(arc->startAngle), qDegreesToRadians(sweep));
    } else if (const auto *pl = entity.as<PolylineGeom>()) {
        const int n = pl->vertices.size();
        // A closed polyline has one more segment, from the last vertex back to the first. An open
        // one without vertices gives -1, so the loop does not run.
        const int segments = pl->closed ? n : n - 1;
        for (int i = 0; i < segments; ++i) {
            const QPointF p0 = pl->vertices[i].point, p1 = pl->vertices[(i + 1) % n].point;
            QPointF center;
            double radius = 0, a0 = 0, a1 = 0;
            // The angles from bulgeArc are ordered counter-clockwise, so for a negative bulge they
            // begin at p1. The walk must leave from p0, so its start angle is worked out again and
            // the sweep keeps the sign of the bulge: -1 gives -π.
            if (bulgeArc(p0, p1, pl->vertices[i].bulge, &center, &radius, &a0, &a1))
                walk.addCircular(center, radius, std::atan2(p0.y() - center.y(), p0.x() - center.x()),
                                 4 * std::atan(pl->vertices[i].bulge));
            else
                walk.addStraight(p0, p1);
        }
        walk.m_closed = pl->closed && n > 2;
    } else if (const auto *e = entity.as<EllipseGeom>()) {
        const QPointF major = e->majorAxis;
        // The major axis turned a quarter counter-clockwise and scaled: (4, 0) with ratio 0.5
        // gives (0, 2).
        const QPointF minor = QPointF(-major.y(), major.x()) * e->ratio;
        const QPointF center = e->center;
        // Captures by value, because the function lives on in the walk after these locals are
        // gone.
        walk.m_curve = [center, major, minor](double t) { return center + major * std::cos(t) + minor * std::sin(t); };
        const double sweep = normalizedSweep(e->endParam - e->startParam, kTwoPi);
        walk.addTabled(e->startParam, e->startParam + sweep, kMinSamples);
        walk.m_closed = std::abs(sweep - kTwoPi) < 1e-9;
    } else if (const auto *s = entity.as<SplineGeom>()) {
        const std::optional<SplineGeom> spline = evaluable(*s);
        if (!spline)
            return std::nullopt;
        const SplineGeom g = *spline;
        const int n = g.controlPoints.size();
        walk.m_curve = [g](double u) { return splinePointAt(g, u); };
        // The curve is defined between these two knots. With 64 samples per control point, 100
        // points give 6400; up to 64 points stay at the minimum and from 1024 on the maximum
        // holds.
        walk.addTabled(g.knots[g.degree], g.knots[n], std::clamp(n * 64, kMinSamples, kMaxSamples));
        // The closed flag alone is not enough: the two ends must also meet, within a tolerance
        // that grows with the length.
        walk.m_closed = (g.flags & 1) && distance(walk.m_curve(g.knots[g.degree]), walk.m_curve(g.knots[n])) <
                                             1e-9 * std::max(1.0, walk.m_length);
    } else {
        return std::nullopt;
    }
    // Guarantees pieceAt at least one piece to return.
    if (walk.m_pieces.isEmpty() || !(walk.m_length > 0))
        return std::nullopt;
    return walk;
}

// For pieces of length 3 and 5, distance 4 gives the second piece with 1 along it. A distance
// exactly on a joint, here 3, belongs to the later piece, so the direction at a corner is the
// outgoing one.
const CurveWalk::Piece &CurveWalk::pieceAt(double distance, double *along) const {
    distance = std::clamp(distance, 0.0, m_length);
    // The last piece that begins at or before the distance.
    auto it = std::upper_bound(m_pieces.begin(), m_pieces.end(), distance,
                               [](double d, const Piece &piece) { return d < piece.from; });
    const Piece &piece = it == m_pieces.begin() ? m_pieces.first() : *(it - 1);
    *along = std::clamp(distance - piece.from, 0.0, piece.length);
    return piece;
}

double CurveWalk::tabledParam(const Piece &piece, double along) const {
    const auto it = std::lower_bound(piece.lengths.begin(), piece.lengths.end(), along);
    // The index starts at 1 so that there is an entry before it to interpolate from. Between
    // tabled lengths 2 and 4, a distance of 3 gives the parameter halfway.
    const int i = std::clamp(int(it - piece.lengths.begin()), 1, piece.lengths.size() - 1);
    const double l0 = piece.lengths[i - 1], l1 = piece.lengths[i];
    // Equal neighbours occur where the curve stands still between samples; the guard avoids
    // dividing by zero.
    const double f = l1 > l0 ? (along - l0) / (l1 - l0) : 0;
    return piece.params[i - 1] + (piece.params[i] - piece.params[i - 1]) * std::clamp(f, 0.0, 1.0);
}

QPointF CurveWalk::pointAt(double distance) const {
    double along = 0;
    const Piece &piece = pieceAt(distance, &along);
    switch (piece.kind) {
    case Piece::Straight:
        return piece.p0 + (piece.p1 - piece.p0) * (along / piece.length);
    case Piece::Circular: {
        const double a = piece.a0 + piece.sweep * (along / piece.length);
        return piece.center + QPointF(std::cos(a), std::sin(a)) * piece.radius;
    }
    case Piece::Tabled:
        return m_curve(tabledParam(piece, along));
    }
    return {};
}

double CurveWalk::directionAt(double distance) const {
    double along = 0;
    const Piece &piece = pieceAt(distance, &along);
    switch (piece.kind) {
    case Piece::Straight:
        return qRadiansToDegrees(std::atan2(piece.p1.y() - piece.p0.y(), piece.p1.x() - piece.p0.x()));
    case Piece::Circular: {
        const double a = piece.a0 + piece.sweep * (along / piece.length);
        // The tangent is a quarter turn ahead of the radius, or behind it when clockwise. The
        // angle is not reduced to one turn: 350 degrees gives 440.
        return qRadiansToDegrees(a) + (piece.sweep > 0 ? 90 : -90);
    }
    case Piece::Tabled: {
        // Along the curve's own parameter, a step either side of the point.
        const double t = tabledParam(piece, along);
        // At either end of the table the clamping below makes this a one-sided difference.
        const double step = (piece.params.last() - piece.params.first()) * 1e-6;
        const double lo = std::max(piece.params.first(), t - step), hi = std::min(piece.params.last(), t + step);
        const QPointF d = m_curve(hi) - m_curve(lo);
        return qRadiansToDegrees(std::atan2(d.y(), d.x()));
    }
    }
    return 0;
}

} // namespace cad
