/*
 * Gives lines, arcs, circles, polylines, ellipses and splines one parameter to be measured,
 * crossed and cut by. of() checks an entity and sets the kind and range that the other methods
 * rely on: spans of one unit each for the first four kinds, a single 0..1 range for ellipses and
 * splines. Crossings and nearest points work on stretches, which are exact spans or chords of a
 * curve, and answers found on chords are refined with pointAt() and derivativeAt(). piece() turns
 * a parameter range back into an entity, handing polylines and splines to their own methods, the
 * latter built on knot insertion.
 */
#include "curvepath.h"

#include "curves.h"

#include <QRectF>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <limits>

namespace cad {

namespace {

constexpr double kTwoPi = 2 * M_PI;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kParamEps = 1e-9;
// A cap on both refinements below; they normally stop earlier on their own tests.
constexpr int kNewtonSteps = 12;

double cross(const QPointF &a, const QPointF &b) {
    return a.x() * b.y() - a.y() * b.x();
}
double dot(const QPointF &a, const QPointF &b) {
    return a.x() * b.x() + a.y() * b.y();
}
double lengthOf(const QPointF &v) {
    return std::hypot(v.x(), v.y());
}
// The result of fmod follows the sign of its argument, so a negative angle is lifted by one turn:
// -pi/2 becomes 3pi/2.
double wrapTwoPi(double a) {
    a = std::fmod(a, kTwoPi);
    return a < 0 ? a + kTwoPi : a;
}
double wrapDegrees(double a) {
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360 : a;
}

} // namespace

// The sign follows the direction of the sweep, and a quarter turn gives tan(22.5 degrees), about
// 0.414. The value grows without bound towards a full turn, so one bulge cannot describe a whole
// circle.
double bulgeOfSweep(double sweepRadians) {
    return std::tan(sweepRadians / 4);
}

// ---------------------------------------------------------------- spans

PathSpan PathSpan::line(const QPointF &a, const QPointF &b) {
    PathSpan s;
    s.p0 = a;
    s.p1 = b;
    return s;
}

// The sweep is signed: negative runs clockwise. The ends are computed last because at() reads the
// fields set above.
PathSpan PathSpan::arc(const QPointF &center, double radius, double a0, double sweep) {
    PathSpan s;
    s.isArc = true;
    s.center = center;
    s.radius = radius;
    s.a0 = a0;
    s.sweep = sweep;
    s.p0 = s.at(0);
    s.p1 = s.at(1);
    return s;
}

// u is not limited to 0..1. Values outside run on along the line or round the circle, and
// extending a path depends on that.
QPointF PathSpan::at(double u) const {
    if (!isArc)
        return p0 + (p1 - p0) * u;
    const double a = a0 + u * sweep;
    return center + QPointF(std::cos(a), std::sin(a)) * radius;
}

// The derivative is by u, not a unit tangent: its length is the length of the span. As each span
// covers one unit of the path's parameter, it is also the derivative by t.
QPointF PathSpan::derivative(double u) const {
    if (!isArc)
        return p1 - p0;
    const double a = a0 + u * sweep;
    return QPointF(-std::sin(a), std::cos(a)) * (radius * sweep);
}

double PathSpan::length() const {
    return isArc ? radius * std::abs(sweep) : lengthOf(p1 - p0);
}

// ---------------------------------------------------------------- building

struct CurvePath::Stretch {
    PathSpan span;
    double t0 = 0, t1 = 1;     // path parameters at u = 0 and u = 1
    double uMin = 0, uMax = 1; // the part of the span that counts
    bool exact = true;         // false: a chord standing for a curved piece of an ellipse or spline

    // A chord covers only a small part of the parameter range, a real span one whole unit; this
    // maps the local u to the path's t in both cases.
    double paramAt(double u) const { return t0 + u * (t1 - t0); }
    // The small allowance keeps crossings that fall exactly on an end from being lost to rounding.
    bool contains(double u) const { return u >= uMin - kParamEps && u <= uMax + kParamEps; }
    // A box around the counted part; an unbounded one for a line without end.
    QRectF box() const {
        if (!span.isArc) {
            // Evaluating a line at infinity would multiply zero components by infinity and give
            // NaN, so a huge finite box is used instead.
            if (std::isinf(uMin) || std::isinf(uMax))
                return QRectF(-1e300, -1e300, 2e300, 2e300);
            return QRectF(span.at(uMin), span.at(uMax)).normalized();
        }
        // The box of the whole circle, even for a short arc. It may let through pairs that do not
        // cross, but it drops none that do.
        return QRectF(span.center - QPointF(span.radius, span.radius), QSizeF(2 * span.radius, 2 * span.radius));
    }
};

// Gives nothing for geometry that has no usable parameter, such as a line without length. The
// tests are written as !(x > 0) so that NaN is refused along with zero and negatives.
std::optional<CurvePath> CurvePath::of(const Entity &entity) {
    CurvePath path;
    path.m_entity = entity;
    if (const auto *l = entity.as<LineGeom>()) {
        if (l->start == l->end)
            return std::nullopt;
        path.m_kind = Kind::Line;
        path.m_spans = {PathSpan::line(l->start, l->end)};
    } else if (const auto *c = entity.as<CircleGeom>()) {
        if (!(c->radius > 0))
            return std::nullopt;
        path.m_kind = Kind::Circle;
        path.m_closed = true;
        // A circle starts at angle 0 and runs counter-clockwise, so parameter 0.25 is its topmost
        // point.
        path.m_spans = {PathSpan::arc(c->center, c->radius, 0, kTwoPi)};
    } else if (const auto *a = entity.as<ArcGeom>()) {
        if (!(a->radius > 0))
            return std::nullopt;
        path.m_kind = Kind::Arc;
        const double sweep = normalizedSweep(a->endAngle - a->startAngle, 360);
        path.m_spans = {PathSpan::arc(a->center, a->radius, qDegreesToRadians(a->startAngle),
                                      qDegreesToRadians(sweep))};
    } else if (const auto *e = entity.as<EllipseGeom>()) {
        if (lengthOf(e->majorAxis) == 0 || !(e->ratio > 0))
            return std::nullopt;
        path.m_kind = Kind::Ellipse;
        path.m_center = e->center;
        path.m_major = e->majorAxis;
        // The minor axis is the major one turned 90 degrees counter-clockwise and scaled: major
        // (4, 0) with ratio 0.5 gives minor (0, 2).
        path.m_minor = QPointF(-e->majorAxis.y(), e->majorAxis.x()) * e->ratio;
        path.m_param0 = e->startParam;
        path.m_paramSweep = normalizedSweep(e->endParam - e->startParam, kTwoPi, 1e-9);
        path.m_closed = std::abs(path.m_paramSweep - kTwoPi) < 1e-9;
    } else if (const auto *pl = entity.as<PolylineGeom>()) {
        const int n = pl->vertices.size();
        // A closed polyline has as many segments as vertices, the last one leading back to the
        // first vertex; the modulo below finds it.
        const int segments = pl->closed ? n : n - 1;
        if (n < 2)
            return std::nullopt;
        path.m_kind = Kind::Polyline;
        path.m_closed = pl->closed;
        for (int i = 0; i < segments; ++i) {
            const PolylineVertex &v0 = pl->vertices[i];
            const PolylineVertex &v1 = pl->vertices[(i + 1) % n];
            QPointF center;
            double radius = 0, start = 0, end = 0;
            if (bulgeArc(v0.point, v1.point, v0.bulge, &center, &radius, &start, &end)) {
                // The bulge is the tangent of a quarter of the sweep, so -1 gives -pi: a half
                // circle run clockwise, which starts at the angle bulgeArc() reports as the end.
                const double sweep = 4 * std::atan(v0.bulge);
                const double from = v0.bulge > 0 ? start : end; // bulgeArc orders the angles counter-clockwise
                path.m_spans.append(PathSpan::arc(center, radius, qDegreesToRadians(from), sweep));
                path.m_spans.last().p0 = v0.point; // exact vertices, not recomputed ones
                path.m_spans.last().p1 = v1.point;
            } else {
                path.m_spans.append(PathSpan::line(v0.point, v1.point));
            }
        }
        // Single segments may have no length, but a polyline that has none at all is refused.
        double total = 0;
        for (const PathSpan &s : qAsConst(path.m_spans))
            total += s.length();
        if (!(total > 0))
            return std::nullopt;
    } else if (const auto *s = entity.as<SplineGeom>()) {
        // These checks keep the indexing in deBoor() inside its arrays, and positive weights keep
        // its final division defined.
        const int p = s->degree, n = s->controlPoints.size();
        if (p < 1 || n < p + 1 || s->knots.size() != n + p + 1 || (!s->weights.isEmpty() && s->weights.size() != n))
            return std::nullopt;
        for (int i = 1; i < s->knots.size(); ++i) {
            if (!(s->knots[i] >= s->knots[i - 1]))
                return std::nullopt;
        }
        for (double w : s->weights) {
            if (!(w > 0))
                return std::nullopt;
        }
        path.m_kind = Kind::Spline;
        path.m_spline = *s;
        // The curve is defined between knots[p] and knots[n]. For a cubic with 4 control points
        // and knots 0,0,0,0,1,1,1,1 these are knots[3] = 0 and knots[4] = 1.
        path.m_knot0 = s->knots[p];
        path.m_knot1 = s->knots[n];
        if (!(path.m_knot1 > path.m_knot0))
            return std::nullopt;
        // The flag alone is not enough: the ends must really meet. They are compared before
        // m_closed is assigned, because pointAt() wraps 1 to 0 on a closed path and would then
        // compare the start with itself.
        path.m_closed = (s->flags & 1) && lengthOf(path.pointAt(0) - path.pointAt(1)) < 1e-9;
    } else {
        return std::nullopt;
    }
    // The range is 0..number of spans, so whole numbers are polyline vertices; ellipses and
    // splines have no spans and use 0..1.
    path.m_end = path.m_spans.isEmpty() ? 1 : path.m_spans.size();
    return path;
}

// Also decides in piece() whether parameters outside the range are allowed or cut back. An open
// polyline extends through its first and last segments.
bool CurvePath::canExtend() const {
    switch (m_kind) {
    case Kind::Line:
    case Kind::Arc:
        return true;
    case Kind::Polyline:
    case Kind::Ellipse:
        return !m_closed;
    case Kind::Circle:
    case Kind::Spline:
        return false;
    }
    return false;
}

// ---------------------------------------------------------------- evaluation

namespace {

// The knot span of `u` for de Boor: the largest k in [p, n-1] with knots[k] <= u, on a non-empty span.
int knotSpan(const SplineGeom &s, double u) {
    // Stopping at n - 1 puts the very end of the range in the last span instead of past it. With
    // the 8 knots of a single cubic, u = 1 still gives k = 3.
    const int p = s.degree, n = s.controlPoints.size();
    int k = p;
    while (k + 1 < n && s.knots[k + 1] <= u)
        ++k;
    return k;
}

// Blends the p + 1 control points that act at u in p rounds. Points are multiplied by their
// weights beforehand and the sum is divided by the blended weight at the end, which makes the same
// loop serve splines with and without weights.
QPointF deBoor(const SplineGeom &s, double u) {
    const int p = s.degree;
    const int k = knotSpan(s, u);
    const bool rational = !s.weights.isEmpty();
    QVector<QPointF> d(p + 1);
    QVector<double> w(p + 1, 1.0);
    for (int j = 0; j <= p; ++j) {
        const double weight = rational ? s.weights[j + k - p] : 1.0;
        d[j] = s.controlPoints[j + k - p] * weight;
        w[j] = weight;
    }
    for (int r = 1; r <= p; ++r) {
        // Runs downwards because d[j - 1] must still hold the value of the previous round when
        // d[j] is computed.
        for (int j = p; j >= r; --j) {
            const double left = s.knots[j + k - p], right = s.knots[j + 1 + k - r];
            // Repeated knots make an interval of no width; 0 stands in for the ratio there,
            // avoiding a division by zero.
            const double alpha = right > left ? (u - left) / (right - left) : 0;
            d[j] = d[j - 1] * (1 - alpha) + d[j] * alpha;
            w[j] = w[j - 1] * (1 - alpha) + w[j] * alpha;
        }
    }
    return d[p] / w[p];
}

} // namespace

// On an open path a parameter past an end is given the end span, with a local u outside 0..1: with
// 3 spans, t = 3.5 is span 2 at u = 1.5. A closed path wraps instead: with 4 spans, t = -0.25 is
// 3.75, in span 3.
int CurvePath::spanIndex(double t) const {
    const int n = m_spans.size();
    if (m_closed) {
        t = std::fmod(t, m_end);
        if (t < 0)
            t += m_end;
    }
    return std::clamp(int(std::floor(t)), 0, n - 1);
}

QPointF CurvePath::pointAt(double t) const {
    switch (m_kind) {
    case Kind::Ellipse: {
        const double a = m_param0 + t * m_paramSweep;
        return m_center + m_major * std::cos(a) + m_minor * std::sin(a);
    }
    case Kind::Spline: {
        if (m_closed)
            t = t - std::floor(t);
        // A spline does not run on past its ends, so parameters outside stay at the nearest end.
        const double u = std::clamp(m_knot0 + t * (m_knot1 - m_knot0), m_knot0, m_knot1);
        return deBoor(m_spline, u);
    }
    default: {
        const int i = spanIndex(t);
        double local = t - i;
        // Repeats the wrapping of spanIndex(), so that i is taken from the wrapped parameter and
        // not from one several turns on.
        if (m_closed)
            local = t - std::floor(t / m_end) * m_end - i;
        return m_spans[i].at(local);
    }
    }
}

QPointF CurvePath::derivativeAt(double t) const {
    switch (m_kind) {
    case Kind::Ellipse: {
        const double a = m_param0 + t * m_paramSweep;
        return (-m_major * std::sin(a) + m_minor * std::cos(a)) * m_paramSweep;
    }
    case Kind::Spline: {
        // Splines are differentiated by a central difference. At the ends of an open one a side is
        // cut off and the quotient uses the shorter step; on a closed one pointAt() wraps, so the
        // step crosses the seam.
        const double h = 1e-6;
        double lo = t - h, hi = t + h;
        if (!m_closed) {
            lo = std::max(0.0, lo);
            hi = std::min(1.0, hi);
        }
        return (pointAt(hi) - pointAt(lo)) / (hi - lo);
    }
    default: {
        const int i = spanIndex(t);
        double local = t - i;
        if (m_closed)
            local = t - std::floor(t / m_end) * m_end - i;
        return m_spans[i].derivative(local);
    }
    }
}

double CurvePath::lengthBetween(double from, double to) const {
    if (!(to > from))
        return 0;
    if (!m_spans.isEmpty() && !m_closed) {
        double total = 0;
        for (int i = 0; i < m_spans.size(); ++i) {
            // A span is run at constant speed, so the covered fraction of its parameter unit is
            // the same fraction of its length.
            const double a = std::max(from, double(i)), b = std::min(to, double(i + 1));
            if (b > a)
                total += m_spans[i].length() * (b - a);
        }
        // The extension past either end.
        if (from < 0)
            total += m_spans.first().length() * std::min(-from, to - from);
        // For a line of length 10, the range 0..1.5 gives 10 from the loop and 5 here. The minimum
        // handles a range that lies wholly past the end, where only its own width counts.
        if (to > m_end)
            total += m_spans.last().length() * std::min(to - m_end, to - from);
        return total;
    }
    // Closed paths, ellipses and splines are measured by 512 chords, so the result for a curved
    // path is slightly short of the true length.
    const int steps = 512;
    double total = 0;
    QPointF last = pointAt(from);
    for (int i = 1; i <= steps; ++i) {
        const QPointF next = pointAt(from + (to - from) * i / steps);
        total += lengthOf(next - last);
        last = next;
    }
    return total;
}

// ---------------------------------------------------------------- stretches

QVector<CurvePath::Stretch> CurvePath::stretches(bool extended) const {
    QVector<Stretch> out;
    if (!m_spans.isEmpty()) {
        for (int i = 0; i < m_spans.size(); ++i) {
            Stretch s;
            s.span = m_spans[i];
            s.t0 = i;
            s.t1 = i + 1;
            // Only a plain line or arc is lengthened among the spans; the segments of a polyline
            // stay as drawn even when `extended` is set.
            if (extended && m_kind == Kind::Line) {
                s.uMin = -kInfinity;
                s.uMax = kInfinity;
            } else if (extended && m_kind == Kind::Arc) {
                // u = 1 is the arc's own end, so a whole turn ends at the full angle over the
                // sweep: a 90 degree arc counts up to u = 4.
                s.uMax = kTwoPi / std::abs(s.span.sweep);
            }
            out.append(s);
        }
        return out;
    }
    // Chords of an ellipse or a spline, fine enough for Newton's method to finish from.
    const double reach = extended && m_kind == Kind::Ellipse ? kTwoPi / m_paramSweep : 1.0;
    int count = 256;
    if (m_kind == Kind::Spline)
        count = std::clamp(int(m_spline.controlPoints.size()) * 24, 256, 4096);
    else
        count = int(std::clamp(256 * reach * m_paramSweep / kTwoPi, 64.0, 1024.0));
    QPointF last = pointAt(0);
    for (int i = 1; i <= count; ++i) {
        const double t0 = reach * (i - 1) / count, t1 = reach * i / count;
        const QPointF next = pointAt(t1);
        Stretch s;
        s.span = PathSpan::line(last, next);
        s.t0 = t0;
        s.t1 = t1;
        s.exact = false;
        out.append(s);
        last = next;
    }
    return out;
}

// The part past one end, without the path itself. Parameters carry on from the path's own, so a
// hit can be handed straight to piece().
QVector<CurvePath::Stretch> CurvePath::extensionStretches(bool atEnd) const {
    QVector<Stretch> out;
    if (!canExtend())
        return out;
    if (!m_spans.isEmpty()) {
        const int i = atEnd ? m_spans.size() - 1 : 0;
        Stretch s;
        s.span = m_spans[i];
        s.t0 = i;
        s.t1 = i + 1;
        if (!s.span.isArc) {
            // Only the end segment runs on: from u = 1 outwards at the end, or from u = 0
            // backwards at the start.
            s.uMin = atEnd ? 1 : -kInfinity;
            s.uMax = atEnd ? kInfinity : 0;
        } else {
            // Round the rest of its circle, short of meeting itself.
            const double full = kTwoPi / std::abs(s.span.sweep);
            // A 90 degree arc has full = 4, so it may grow over u = 1..4 at its end or -3..0 at
            // its start.
            s.uMin = atEnd ? 1 : 1 - full;
            s.uMax = atEnd ? full : 0;
        }
        out.append(s);
        return out;
    }
    // An elliptical arc round the rest of its ellipse, in chords.
    const double rest = (kTwoPi - m_paramSweep) / m_paramSweep;
    const int count = 256;
    // Half an ellipse has rest = 1, so its continuation covers 1..2 past the end or -1..0 before
    // the start; either way it goes round to the other end of the arc.
    const double from = atEnd ? 1 : -rest;
    QPointF last = pointAt(from);
    for (int i = 1; i <= count; ++i) {
        const double t0 = from + rest * (i - 1) / count, t1 = from + rest * i / count;
        const QPointF next = pointAt(t1);
        Stretch s;
        s.span = PathSpan::line(last, next);
        s.t0 = t0;
        s.t1 = t1;
        s.exact = false;
        out.append(s);
        last = next;
    }
    return out;
}

// ---------------------------------------------------------------- intersections

namespace {

// The u values of an arc stretch at `angle` (radians) within its counted part.
template <typename S> void arcUs(const S &s, double angle, QVector<double> &out) {
    // Turns an angle into u by dividing the turn from a0, taken in the span's own direction, by
    // the size of the sweep.
    const double magnitude = std::abs(s.span.sweep);
    const double direction = s.span.sweep >= 0 ? 1 : -1;
    const double full = kTwoPi / magnitude;
    const double u = wrapTwoPi(direction * (angle - s.span.a0)) / magnitude;
    // The same point recurs with each full turn. The neighbours are tried because a stretch may
    // lie below 0, and because an angle a rounding short of a0 wraps to nearly a full turn
    // although it belongs at u = 0.
    for (double candidate : {u - full, u, u + full}) {
        if (s.contains(candidate))
            out.append(candidate);
    }
}

// u lies on the first stretch given to the crossing function and v on the second, whichever of
// them is the line or the arc.
struct Hit {
    double u, v;
};

// Solves a0 + u r = b0 + v s with cross products. For (0,0)-(4,0) and (1,-1)-(1,1), denom is 8, u
// = 2 / 8 = 0.25 and v = 4 / 8 = 0.5. Infinite limits in contains() make the same test serve lines
// without end.
template <typename S> void lineLine(const S &a, const S &b, QVector<Hit> &out) {
    const QPointF r = a.span.p1 - a.span.p0, s = b.span.p1 - b.span.p0;
    const double denom = cross(r, s);
    // Scaled by both lengths, the test is on the angle between the lines and not on their size.
    // Overlapping lines on one carrier also end here and give no crossing.
    if (std::abs(denom) <= 1e-12 * lengthOf(r) * lengthOf(s))
        return; // parallel: no single crossing
    const QPointF qp = b.span.p0 - a.span.p0;
    const double u = cross(qp, s) / denom;
    const double v = cross(qp, r) / denom;
    if (a.contains(u) && b.contains(v))
        out.append({u, v});
}

// Parameters where a line crosses a circle; a near-tangent line touches it once.
QVector<double> lineCircle(const PathSpan &line, const QPointF &center, double radius) {
    QVector<double> out;
    const QPointF d = line.p1 - line.p0, f = line.p0 - center;
    const double a = dot(d, d);
    if (a == 0)
        return out;
    // Puts the line into the circle's equation and solves the quadratic for u. The line
    // (-2,0)-(2,0) and a unit circle at the origin give a = 16, b = -16, c = 3, a discriminant of
    // 64 and the roots 0.25 and 0.75.
    const double b = 2 * dot(f, d);
    const double c = dot(f, f) - radius * radius;
    double disc = b * b - 4 * a * c;
    const double scale = b * b + 4 * std::abs(a * c);
    // Rounding can make a true tangent miss by a hair. A discriminant this close below zero,
    // relative to the size of its terms, is taken as touching.
    if (disc < 0 && disc > -1e-9 * scale)
        disc = 0;
    if (disc < 0)
        return out;
    const double root = std::sqrt(disc);
    out.append((-b - root) / (2 * a));
    if (root > 1e-12 * std::sqrt(scale))
        out.append((-b + root) / (2 * a));
    return out;
}

// Solves against the whole circle first, then keeps what lies on the counted parts of both.
// `lineFirst` tells which side of the Hit the line belongs on, since callers rely on u being the
// first stretch.
template <typename S> void lineArc(const S &line, const S &arc, bool lineFirst, QVector<Hit> &out) {
    for (double u : lineCircle(line.span, arc.span.center, arc.span.radius)) {
        if (!line.contains(u))
            continue;
        const QPointF p = line.span.at(u) - arc.span.center;
        QVector<double> vs;
        arcUs(arc, std::atan2(p.y(), p.x()), vs);
        for (double v : vs)
            out.append(lineFirst ? Hit{u, v} : Hit{v, u});
    }
}

template <typename S> void arcArc(const S &a, const S &b, QVector<Hit> &out) {
    const QPointF c0 = a.span.center, c1 = b.span.center;
    const double r0 = a.span.radius, r1 = b.span.radius;
    const double d = lengthOf(c1 - c0);
    const double slack = 1e-9 * std::max(r0, r1);
    // Circles with one centre, too far apart or one inside the other give nothing, so arcs
    // overlapping on the same circle have no crossings. The slack lets touching circles through.
    if (d == 0 || d > r0 + r1 + slack || d < std::abs(r0 - r1) - slack)
        return;
    // `along` is the distance from the first centre to the chord both circles share, and h is half
    // that chord. Two radii of 5 with centres 6 apart give along = 36 / 12 = 3 and h = 4. At h
    // near 0 the circles touch and one point is enough.
    const double along = (r0 * r0 - r1 * r1 + d * d) / (2 * d);
    const double h = std::sqrt(std::max(0.0, r0 * r0 - along * along));
    const QPointF unit = (c1 - c0) / d;
    const QPointF mid = c0 + unit * along;
    const QPointF normal(-unit.y(), unit.x());
    QVector<QPointF> points{mid + normal * h};
    if (h > slack)
        points.append(mid - normal * h);
    for (const QPointF &p : points) {
        QVector<double> us, vs;
        arcUs(a, std::atan2(p.y() - c0.y(), p.x() - c0.x()), us);
        arcUs(b, std::atan2(p.y() - c1.y(), p.x() - c1.x()), vs);
        for (double u : us)
            for (double v : vs)
                out.append({u, v});
    }
}

} // namespace

// Newton's method on this(t) = other(s), from a crossing of chords; returns the remaining gap.
double CurvePath::refineCrossing(const CurvePath &other, double *t, double *s) const {
    double tt = *t, ss = *s;
    QPointF gap = pointAt(tt) - other.pointAt(ss);
    for (int step = 0; step < kNewtonSteps && lengthOf(gap) > 1e-13; ++step) {
        const QPointF da = derivativeAt(tt), db = other.derivativeAt(ss);
        // The two tangents form a 2 x 2 system solved by Cramer's rule; parallel tangents make its
        // determinant vanish and end the search.
        const double det = cross(da, -db);
        if (std::abs(det) < 1e-300)
            break;
        // [da, -db] (dt, ds) = -gap
        const double dt = cross(-gap, -db) / det;
        const double ds = cross(da, -gap) / det;
        const double nt = tt + dt, ns = ss + ds;
        const QPointF nextGap = pointAt(nt) - other.pointAt(ns);
        // A step is taken only if it brings the points closer, so the result is no worse than the
        // chord crossing it started from. Written this way, the test also stops on NaN.
        if (!(lengthOf(nextGap) < lengthOf(gap)))
            break;
        tt = nt;
        ss = ns;
        gap = nextGap;
    }
    *t = tt;
    *s = ss;
    return lengthOf(gap);
}

// Returns parameters on this path, ascending and within its range. `extendOther` lengthens the
// other path only.
QVector<double> CurvePath::crossings(const CurvePath &other, bool extendOther) const {
    const QVector<Stretch> mine = stretches(false);
    const QVector<Stretch> theirs = other.stretches(extendOther);
    QVector<double> found;
    for (const Stretch &a : mine) {
        const QRectF boxA = a.box();
        for (const Stretch &b : theirs) {
            const QRectF boxB = b.box();
            // Pairs whose boxes lie apart are skipped. A horizontal or vertical segment has a box
            // without height or width, for which QRectF reports no intersection, so pairs with
            // such a box go on to the exact test.
            const double margin = 1e-9 * (boxA.width() + boxA.height() + 1);
            if (!boxA.adjusted(-margin, -margin, margin, margin).intersects(boxB) &&
                !boxB.isEmpty() && !boxA.isEmpty())
                continue;
            QVector<Hit> hits;
            if (!a.span.isArc && !b.span.isArc)
                lineLine(a, b, hits);
            else if (!a.span.isArc)
                lineArc(a, b, true, hits);
            else if (!b.span.isArc)
                lineArc(b, a, false, hits);
            else
                arcArc(a, b, hits);
            for (const Hit &hit : qAsConst(hits)) {
                // contains() lets u pass the ends by a rounding, so it is pulled back onto this
                // path. The other parameter is left as it is, because an extended boundary may be
                // hit well outside 0..1.
                double t = a.paramAt(std::clamp(hit.u, 0.0, 1.0));
                double s = b.paramAt(hit.v);
                if (!a.exact || !b.exact) {
                    const double chord = a.t1 - a.t0;
                    double rt = t, rs = s;
                    refineCrossing(other, &rt, &rs);
                    // Newton's method can run off to a different crossing. A result more than two
                    // chords away is dropped and the chord's own value kept.
                    if (std::abs(rt - t) <= 2 * std::abs(chord) + kParamEps)
                        t = rt;
                }
                found.append(t);
            }
        }
    }
    // Within the path, each once (a crossing at a vertex is found on both of its spans).
    QVector<double> out;
    for (double t : qAsConst(found)) {
        if (m_closed) {
            t = std::fmod(t, m_end);
            if (t < 0)
                t += m_end;
        }
        t = std::clamp(t, 0.0, m_end);
        out.append(t);
    }
    std::sort(out.begin(), out.end());
    QVector<double> unique;
    for (double t : qAsConst(out)) {
        // Repeats are told by position, not by parameter, with a tolerance that grows with the
        // coordinates. The sorting above puts the two finds at a shared vertex next to each other.
        if (!unique.isEmpty() && lengthOf(pointAt(t) - pointAt(unique.last())) < 1e-9 * (1 + lengthOf(pointAt(t))))
            continue;
        unique.append(t);
    }
    // On a closed path the start and the end of the range are one point, so a crossing at the seam
    // can stand both first and last; one of them goes.
    if (m_closed && unique.size() > 1 &&
        lengthOf(pointAt(unique.first()) - pointAt(unique.last())) < 1e-9 * (1 + lengthOf(pointAt(unique.first()))))
        unique.removeLast();
    return unique;
}

// Finds the crossing closest past the chosen end, in parameters. The value returned lies above
// m_end or below 0.
std::optional<double> CurvePath::extensionCrossing(const CurvePath &other, bool atEnd, bool extendOther) const {
    const QVector<Stretch> mine = extensionStretches(atEnd);
    const QVector<Stretch> theirs = other.stretches(extendOther);
    std::optional<double> best;
    for (const Stretch &a : mine) {
        for (const Stretch &b : theirs) {
            QVector<Hit> hits;
            if (!a.span.isArc && !b.span.isArc)
                lineLine(a, b, hits);
            else if (!a.span.isArc)
                lineArc(a, b, true, hits);
            else if (!b.span.isArc)
                lineArc(b, a, false, hits);
            else
                arcArc(a, b, hits);
            for (const Hit &hit : qAsConst(hits)) {
                double t = a.paramAt(hit.u), s = b.paramAt(hit.v);
                if (!a.exact || !b.exact)
                    refineCrossing(other, &t, &s);
                // How far past the end the hit lies, positive outwards at both ends: with m_end 3,
                // t = 3.4 gives 0.4 at the end, and t = -0.4 gives the same at the start. A path
                // already ending on a boundary skips that hit and looks for the next.
                const double beyond = atEnd ? t - m_end : -t;
                if (beyond <= kParamEps)
                    continue; // on the path itself, not past its end
                if (!best || beyond < (atEnd ? *best - m_end : -*best))
                    best = t;
            }
        }
    }
    return best;
}

// ---------------------------------------------------------------- nearest point

double CurvePath::refineNearest(const QPointF &p, double t) const {
    for (int step = 0; step < kNewtonSteps; ++step) {
        const QPointF d = derivativeAt(t);
        const double speed = dot(d, d);
        if (speed < 1e-300)
            break;
        // Projects what separates the point from p onto the tangent and moves by that much,
        // repeating until the step is negligible. On an open path the clamp makes an end the
        // answer when p lies beyond it.
        double next = t - dot(pointAt(t) - p, d) / speed;
        if (!m_closed)
            next = std::clamp(next, 0.0, m_end);
        if (std::abs(next - t) < 1e-14)
            break;
        t = next;
    }
    return t;
}

double CurvePath::nearestParam(const QPointF &p) const {
    double bestT = 0, bestDistance = kInfinity;
    for (const Stretch &s : stretches(false)) {
        // The ends are candidates on each stretch, since the foot of the perpendicular may fall
        // outside it.
        QVector<double> us{0, 1};
        if (!s.span.isArc) {
            const QPointF d = s.span.p1 - s.span.p0;
            const double dd = dot(d, d);
            if (dd > 0)
                us.append(std::clamp(dot(p - s.span.p0, d) / dd, 0.0, 1.0));
        } else if (p != s.span.center) {
            arcUs(s, std::atan2(p.y() - s.span.center.y(), p.x() - s.span.center.x()), us);
        }
        for (double u : qAsConst(us)) {
            const double distance = lengthOf(s.span.at(u) - p);
            if (distance < bestDistance) {
                // Distances are compared on the chords, and a new best is refined onto the curve;
                // bestDistance stays the chord's, so later stretches are judged by the same
                // measure.
                bestDistance = distance;
                bestT = s.paramAt(u);
                if (!s.exact)
                    bestT = refineNearest(p, bestT);
            }
        }
    }
    // The end of a closed path is its start, so m_end is returned as 0.
    if (m_closed) {
        bestT = std::fmod(bestT, m_end);
        if (bestT < 0)
            bestT += m_end;
    }
    return bestT;
}

// ---------------------------------------------------------------- pieces

std::optional<Entity> CurvePath::piece(double from, double to) const {
    if (!(to > from))
        return std::nullopt;
    if (m_closed) {
        // At most one turn is taken, and `to` may end up past m_end when the piece crosses the
        // seam. With m_end 4, 5..6.5 becomes 1..2.5 while 3..5 stays as it is.
        const double length = std::min(to - from, m_end);
        from = std::fmod(from, m_end);
        if (from < 0)
            from += m_end;
        to = from + length;
    } else if (!canExtend()) {
        // Kinds that cannot run on are cut back to their own range. Open lines, arcs, elliptical
        // arcs and polylines skip this, which is how extendPath() obtains a longer entity.
        from = std::max(from, 0.0);
        to = std::min(to, m_end);
        if (!(to > from))
            return std::nullopt;
    }
    if (lengthBetween(from, std::min(to, from + m_end)) < 1e-12 && !m_closed)
        return std::nullopt;
    Entity out;
    out.props = m_entity.props;
    out.keep = m_entity.keep;
    switch (m_kind) {
    case Kind::Line: {
        const QPointF a = pointAt(from), b = pointAt(to);
        if (a == b)
            return std::nullopt;
        out.geom = LineGeom{a, b};
        return out;
    }
    case Kind::Arc:
    case Kind::Circle: {
        const PathSpan &s = m_spans.first();
        const double sweep = (to - from) * s.sweep;
        if (!(sweep > 1e-12))
            return std::nullopt;
        // An arc extended all the way round has coinciding ends, so it is written as a circle.
        if (sweep >= kTwoPi - 1e-12) {
            out.geom = CircleGeom{s.center, s.radius};
            return out;
        }
        // Spans hold radians and ArcGeom degrees. The range 0.25..0.5 of a circle gives an arc
        // from 90 to 180.
        const double start = qRadiansToDegrees(s.a0 + from * s.sweep);
        out.geom = ArcGeom{s.center, s.radius, wrapDegrees(start), wrapDegrees(start + qRadiansToDegrees(sweep))};
        return out;
    }
    case Kind::Ellipse: {
        const auto *e = m_entity.as<EllipseGeom>();
        EllipseGeom geom = *e;
        const double sweep = (to - from) * m_paramSweep;
        if (!(sweep > 1e-12))
            return std::nullopt;
        if (sweep >= kTwoPi - 1e-12) {
            geom.startParam = 0;
            geom.endParam = kTwoPi;
        } else {
            geom.startParam = wrapTwoPi(m_param0 + from * m_paramSweep);
            // The end is measured from the wrapped start, so an arc that crosses the axis ends at
            // a smaller parameter than it starts.
            geom.endParam = wrapTwoPi(geom.startParam + sweep);
            if (geom.endParam < 1e-12)
                geom.endParam = kTwoPi; // an arc that ends where the axis starts, written as desktop CAD does

        }
        out.geom = geom;
        return out;
    }
    case Kind::Polyline:
        return polylinePiece(from, to);
    case Kind::Spline:
        return splinePiece(from, to);
    }
    return std::nullopt;
}

std::optional<Entity> CurvePath::polylinePiece(double from, double to) const {
    const auto *pl = m_entity.as<PolylineGeom>();
    const int n = m_spans.size();
    PolylineGeom geom = *pl;
    // Only the vertices are rebuilt; the polyline's other settings carry over. A piece is open
    // even when it goes once round a closed polyline.
    geom.vertices.clear();
    geom.closed = false;
    const int vertexCount = pl->vertices.size();
    // Walk the spans from `from` to `to`; on an open path the end spans take what lies past them.
    double t = from;
    while (t < to - kParamEps) {
        // A start that rounding has left just below a vertex belongs to the segment after it;
        // without the allowance a sliver of the previous one would appear.
        int i = int(std::floor(t + kParamEps));
        double spanEnd = i + 1;
        if (!m_closed) {
            if (i < 0) {
                i = 0;
                spanEnd = 1;
            } else if (i >= n) {
                i = n - 1;
                spanEnd = to;
            }
            // The last segment absorbs the extension instead of getting an extra vertex at the old
            // end. With 3 spans and to = 3.5, it runs from u = 0 to 1.5 as one segment.
            if (i == n - 1)
                spanEnd = std::max(spanEnd, to);
        }
        const double segmentEnd = std::min(spanEnd, to);
        const int index = m_closed ? ((i % n) + n) % n : i; // a closed path goes round again
        // i keeps counting past the seam of a closed path while `index` wraps, so the local values
        // stay right on the second time round.
        const double u0 = t - i, u1 = segmentEnd - i;
        const PathSpan &span = m_spans[index];
        const PolylineVertex &source = pl->vertices[index];
        PolylineVertex v;
        v.point = span.at(u0);
        // The bulge is not proportional to the length taken, so it is computed anew from the
        // partial sweep: half of a half circle has bulge 0.414, not 0.5.
        v.bulge = span.isArc ? bulgeOfSweep(span.sweep * (u1 - u0)) : 0;
        VertexExtras extras;
        const double w0 = pl->vertices.startWidth(index), w1 = pl->vertices.endWidth(index);
        // Widths change linearly along a segment, so a cut one takes the values at its cuts:
        // widths 0 to 2 kept over u = 0.25..0.75 become 0.5 to 1.5.
        extras.startWidth = w0 + (w1 - w0) * u0;
        extras.endWidth = w0 + (w1 - w0) * u1;
        // A piece starting on a vertex takes the stored point, not a recomputed one, and with it
        // the data attached to that vertex.
        if (std::abs(u0) < kParamEps) {
            v.point = source.point;
            extras.xdata = pl->vertices.xdata(index);
        }
        // Segments without length are dropped, except that the first vertex is kept so the piece
        // has a start.
        if (lengthOf(span.at(u1) - v.point) > 0 || geom.vertices.isEmpty())
            geom.vertices.append(v, std::move(extras));
        t = segmentEnd;
    }
    // The last vertex, where the piece ends.
    // It is a vertex of the polyline, with what that carries, when the piece ends on one.
    int lastIndex = -1;
    if (!m_closed && to >= m_end - kParamEps && to <= m_end + kParamEps)
        lastIndex = vertexCount - 1;
    else if (m_closed) {
        // A piece ending at the seam wraps to 0, and one ending a rounding before it rounds up to
        // the vertex count; the modulo makes both the first vertex.
        const double wrapped = std::fmod(to, m_end);
        if (std::abs(wrapped - std::round(wrapped)) < kParamEps)
            lastIndex = int(std::round(wrapped)) % vertexCount;
    } else if (std::abs(to - std::round(to)) < kParamEps && to >= 0 && to <= m_end) {
        lastIndex = int(std::round(to));
    }
    PolylineVertex last(pointAt(to));
    VertexExtras lastExtras;
    if (lastIndex >= 0) {
        last = pl->vertices[lastIndex];
        lastExtras = pl->vertices.extras(lastIndex);
    }
    // No segment follows the last vertex of an open piece, so a bulge copied from the source has
    // no place here.
    last.bulge = 0;
    geom.vertices.append(last, std::move(lastExtras));
    if (geom.vertices.size() < 2)
        return std::nullopt;
    Entity out;
    out.props = m_entity.props;
    out.keep = m_entity.keep;
    out.geom = geom;
    return out;
}

// ---------------------------------------------------------------- splines

namespace {

// Points multiplied by their weights. In this form knot insertion is plain linear blending, which
// would bend a weighted curve if done on the points themselves.
struct Homogeneous {
    QVector<QPointF> points; // weighted
    QVector<double> weights;
};

Homogeneous homogeneous(const SplineGeom &s) {
    Homogeneous h;
    for (int i = 0; i < s.controlPoints.size(); ++i) {
        const double w = s.weights.isEmpty() ? 1.0 : s.weights[i];
        h.points.append(s.controlPoints[i] * w);
        h.weights.append(w);
    }
    return h;
}

// Divides the weights back out. Without `rational` the weights stay empty, so a spline that had
// none does not gain a list of ones.
void setFromHomogeneous(SplineGeom &s, const Homogeneous &h, bool rational) {
    s.controlPoints.clear();
    s.weights.clear();
    for (int i = 0; i < h.points.size(); ++i) {
        s.controlPoints.append(h.points[i] / h.weights[i]);
        if (rational)
            s.weights.append(h.weights[i]);
    }
}

// Boehm's insertion of the knot u once.
void insertKnot(QVector<double> &knots, Homogeneous &h, int p, double u) {
    // Adds one knot and one control point without changing the curve. Points up to k - p are
    // copied, the next p are blends of neighbours, and the rest move up by one. Inserting 0.5 into
    // a single cubic has k = 3: point 0 stays, three are blended half and half, and the old point
    // 3 becomes point 4.
    const int n = h.points.size();
    int k = p;
    while (k + 1 < n && knots[k + 1] <= u)
        ++k;
    Homogeneous out;
    for (int i = 0; i <= n; ++i) {
        if (i <= k - p) {
            out.points.append(h.points[i]);
            out.weights.append(h.weights[i]);
        } else if (i <= k) {
            const double span = knots[i + p] - knots[i];
            const double a = span > 0 ? (u - knots[i]) / span : 0;
            out.points.append(h.points[i - 1] * (1 - a) + h.points[i] * a);
            out.weights.append(h.weights[i - 1] * (1 - a) + h.weights[i] * a);
        } else {
            out.points.append(h.points[i - 1]);
            out.weights.append(h.weights[i - 1]);
        }
    }
    knots.insert(k + 1, u);
    h = out;
}

} // namespace

// Cuts the spline at the knot value u. Repeating u until it occurs p + 1 times makes the control
// points fall into two independent sets. A single cubic cut at 0.5 ends with 8 points and 12
// knots; j is 4, and each half gets 4 points and 8 knots.
bool splitSpline(const SplineGeom &spline, double u, SplineGeom *before, SplineGeom *after) {
    const int p = spline.degree, n = spline.controlPoints.size();
    if (p < 1 || n < p + 1 || spline.knots.size() != n + p + 1)
        return false;
    const double lo = spline.knots[p], hi = spline.knots[n];
    if (!(u >= lo && u <= hi))
        return false;
    // A value within rounding of a knot is that knot.
    QVector<double> knots = spline.knots;
    // Occurrences are counted by exact equality, so a value off by rounding would otherwise be
    // inserted next to the knot it means.
    for (double k : qAsConst(knots)) {
        if (std::abs(k - u) <= 1e-12 * std::max(1.0, std::abs(hi - lo)))
            u = k;
    }
    Homogeneous h = homogeneous(spline);
    int multiplicity = int(std::count(knots.begin(), knots.end(), u));
    for (; multiplicity < p + 1; ++multiplicity)
        insertKnot(knots, h, p, u);
    // The first occurrence of u is also the index of the second half's first point. Cutting at the
    // very start of a spline clamped there gives j = 0 and a first half without points, which
    // splinePiece() discards.
    const int j = int(std::find(knots.begin(), knots.end(), u) - knots.begin());
    const bool rational = !spline.weights.isEmpty();
    SplineGeom left = spline, right = spline;
    left.fitPoints.clear();
    right.fitPoints.clear();
    // The halves are open, so the lowest bit, which of() reads as closed, must go; the bit of
    // value 4 is set when there are weights. The fit points are dropped because they belong to the
    // whole curve.
    left.flags = right.flags = (spline.flags & ~3) | (rational ? 4 : 0);
    left.knots = knots.mid(0, j + p + 1);
    right.knots = knots.mid(j);
    Homogeneous hl, hr;
    hl.points = h.points.mid(0, j);
    hl.weights = h.weights.mid(0, j);
    hr.points = h.points.mid(j);
    hr.weights = h.weights.mid(j);
    setFromHomogeneous(left, hl, rational);
    setFromHomogeneous(right, hr, rational);
    if (before)
        *before = left;
    if (after)
        *after = right;
    return true;
}

// Puts `second` after `first` as one spline. Both must have the same degree, have p + 1 equal
// knots where they meet, and share the point there, since the second's copy of it is dropped.
SplineGeom joinSplines(const SplineGeom &first, const SplineGeom &second) {
    const int p = first.degree;
    SplineGeom out = first;
    out.fitPoints.clear();
    // The second's knots are moved to carry on from the first's last value. Leaving out one knot
    // of the first and p + 1 of the second keeps the count right: two cubics of 4 points give 7
    // points and 7 + 4 = 11 knots.
    const double shift = first.knots.last() - second.knots.first();
    out.knots = first.knots.mid(0, first.knots.size() - 1);
    for (int i = p + 1; i < second.knots.size(); ++i)
        out.knots.append(second.knots[i] + shift);
    const bool rational = !first.weights.isEmpty() || !second.weights.isEmpty();
    out.controlPoints = first.controlPoints + second.controlPoints.mid(1);
    out.weights.clear();
    if (rational) {
        // If one part has no weights, ones are filled in, so the weight list matches the joined
        // points.
        for (int i = 0; i < first.controlPoints.size(); ++i)
            out.weights.append(first.weights.isEmpty() ? 1.0 : first.weights[i]);
        for (int i = 1; i < second.controlPoints.size(); ++i)
            out.weights.append(second.weights.isEmpty() ? 1.0 : second.weights[i]);
    }
    out.flags = (first.flags & ~3) | (rational ? 4 : 0);
    return out;
}

std::optional<Entity> CurvePath::splinePiece(double from, double to) const {
    const double span = m_knot1 - m_knot0;
    auto knotOf = [&](double t) { return std::clamp(m_knot0 + t * span, m_knot0, m_knot1); };
    SplineGeom result;
    // The piece runs over the seam of a closed spline: 0.8..1.3 is the tail 0.8..1 followed by the
    // head 0..0.3. They are joined tail first, so the result follows the path's direction.
    if (m_closed && to > m_end + kParamEps) {
        SplineGeom head, tail, ignored;
        if (!splitSpline(m_spline, knotOf(from), &ignored, &tail) ||
            !splitSpline(m_spline, knotOf(to - m_end), &head, &ignored))
            return std::nullopt;
        if (tail.controlPoints.size() < 2 || head.controlPoints.size() < 2)
            return std::nullopt;
        result = joinSplines(tail, head);
    } else {
        // Cut twice: first what lies before `from` is dropped, then what lies after `to`.
        // Splitting does not renumber the knots, so knotOf() still holds for the remainder.
        SplineGeom after, piece, ignored;
        if (!splitSpline(m_spline, knotOf(from), &ignored, &after) ||
            !splitSpline(after, knotOf(std::min(to, m_end)), &piece, &ignored))
            return std::nullopt;
        result = piece;
    }
    // A spline needs at least degree + 1 control points; an empty half from a cut at the very end
    // is refused here.
    if (result.controlPoints.size() < result.degree + 1)
        return std::nullopt;
    Entity out;
    out.props = m_entity.props;
    out.keep = m_entity.keep;
    out.geom = result;
    return out;
}

} // namespace cad
