#include "curves.h"

#include "fitspline.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

namespace cad {

double normalizedSweep(double sweep, double full, double slack) {
    if (sweep > 0 && sweep <= full + slack)
        return sweep;
    sweep = std::fmod(sweep, full); // never a loop of additions: they do nothing to a huge value
    return sweep <= 0 ? sweep + full : sweep;
}

void appendConicArc(QVector<QPointF> &out, const QPointF &center, const QPointF &u, const QPointF &v,
                    double t0, double sweep, int segments) {
    segments = std::max(1, segments);
    // Room for at least twice what it holds when it must grow: an exact size per arc would copy the
    // whole vector for every arc, quadratic for a polyline of many arcs.
    const int needed = out.size() + segments + 1;
    if (needed > out.capacity())
        out.reserve(std::max(needed, 2 * out.capacity()));
    // One rotation by the step per point instead of a sine and cosine each: the drift over the
    // capped 4096 steps stays far below any tolerance.
    const double dc = std::cos(sweep / segments), ds = std::sin(sweep / segments);
    double c = std::cos(t0), s = std::sin(t0);
    for (int i = 0; i < segments; ++i) {
        out.append(center + u * c + v * s);
        const double next = c * dc - s * ds;
        s = s * dc + c * ds;
        c = next;
    }
    const double t1 = t0 + sweep; // the end exactly where the parameter says
    out.append(center + u * std::cos(t1) + v * std::sin(t1));
}

int arcSegments(double radius, double sweep, double tolerance) {
    sweep = std::abs(sweep);
    if (!(radius > 0) || !(sweep > 0))
        return 1;
    tolerance = std::max(tolerance, radius * 1e-6);
    double step = tolerance >= radius ? M_PI / 2 : 2 * std::acos(1 - tolerance / radius);
    step = std::clamp(step, 1e-4, M_PI / 4);
    const double n = std::ceil(sweep / step);
    return int(std::clamp(n, 1.0, 4096.0));
}

void appendArc(QVector<QPointF> &out, const QPointF &center, double radius, double a0, double a1,
               double tolerance) {
    const double sweep = normalizedSweep(a1 - a0, 360);
    const double s0 = qDegreesToRadians(a0), sw = qDegreesToRadians(sweep);
    const int n = arcSegments(radius, sw, tolerance);
    appendConicArc(out, center, QPointF(radius, 0), QPointF(0, radius), s0, sw, n);
}

bool bulgeArc(const QPointF &p0, const QPointF &p1, double bulge, QPointF *center, double *radius,
              double *startAngle, double *endAngle) {
    if (std::abs(bulge) < 1e-12 || p0 == p1)
        return false;
    const double theta = 4 * std::atan(bulge); // included angle, signed
    const QPointF chord = p1 - p0;
    const double c = std::hypot(chord.x(), chord.y());
    const double r = c / (2 * std::sin(std::abs(theta) / 2));
    // Distance from chord midpoint to centre, toward the left of p0->p1 for a positive bulge.
    const double h = r * std::cos(theta / 2) * (bulge > 0 ? 1 : -1);
    const QPointF mid = (p0 + p1) / 2;
    const QPointF normal(-chord.y() / c, chord.x() / c);
    const QPointF cen = mid + normal * h;
    *center = cen;
    *radius = std::abs(r);
    const double a0 = qRadiansToDegrees(std::atan2(p0.y() - cen.y(), p0.x() - cen.x()));
    const double a1 = qRadiansToDegrees(std::atan2(p1.y() - cen.y(), p1.x() - cen.x()));
    if (bulge > 0) {
        *startAngle = a0;
        *endAngle = a1;
    } else {
        *startAngle = a1;
        *endAngle = a0;
    }
    return true;
}

void appendBulgeSegment(QVector<QPointF> &out, const QPointF &p0, const QPointF &p1, double bulge,
                        double tolerance) {
    QPointF c;
    double r, a0, a1;
    if (!bulgeArc(p0, p1, bulge, &c, &r, &a0, &a1)) {
        out.append(p1);
        return;
    }
    // From p0 through the included angle (clockwise for a negative bulge), skipping p0 (already
    // there) and ending exactly on p1.
    const double theta = 4 * std::atan(bulge);
    const double start = std::atan2(p0.y() - c.y(), p0.x() - c.x());
    const int first = out.size();
    appendConicArc(out, c, QPointF(r, 0), QPointF(0, r), start, theta, arcSegments(r, theta, tolerance));
    out.remove(first);
    out.last() = p1;
}

void appendEllipse(QVector<QPointF> &out, const EllipseGeom &e, double tolerance) {
    const double major = std::hypot(e.majorAxis.x(), e.majorAxis.y());
    const double rot = std::atan2(e.majorAxis.y(), e.majorAxis.x());
    const double sweep = normalizedSweep(e.endParam - e.startParam, 2 * M_PI, 1e-12);
    const int n = arcSegments(major, sweep, tolerance);
    const double cr = std::cos(rot), sr = std::sin(rot);
    const double minor = major * e.ratio;
    appendConicArc(out, e.center, QPointF(major * cr, major * sr), QPointF(-minor * sr, minor * cr),
                   e.startParam, sweep, n);
}

QVector<QPointF> polylinePoints(const PolylineVertices &v, bool closed, double tolerance) {
    QVector<QPointF> out;
    if (v.isEmpty())
        return out;
    out.reserve(v.size() + (closed ? 1 : 0));
    out.append(v[0].point);
    const int segments = closed ? v.size() : v.size() - 1;
    for (int i = 0; i < segments; ++i) {
        const PolylineVertex &a = v[i];
        const PolylineVertex &b = v[(i + 1) % v.size()];
        if (a.bulge == 0)
            out.append(b.point);
        else
            appendBulgeSegment(out, a.point, b.point, a.bulge, tolerance);
    }
    return out;
}

QVector<QPointF> polylinePoints(const PolylineGeom &pl, double tolerance) {
    return polylinePoints(pl.vertices, pl.closed, tolerance);
}

namespace {

// De Boor evaluation of a (possibly rational) B-spline at parameter u.
QPointF deBoor(const SplineGeom &s, double u) {
    const int p = s.degree;
    const int n = s.controlPoints.size();
    const QVector<double> &k = s.knots;
    int span = p;
    while (span < n - 1 && u >= k[span + 1])
        ++span;
    const bool rational = s.weights.size() == n;
    std::vector<double> dx(p + 1), dy(p + 1), dw(p + 1);
    for (int j = 0; j <= p; ++j) {
        const int idx = std::clamp(span - p + j, 0, n - 1);
        const double w = rational ? s.weights[idx] : 1.0;
        dx[j] = s.controlPoints[idx].x() * w;
        dy[j] = s.controlPoints[idx].y() * w;
        dw[j] = w;
    }
    for (int r = 1; r <= p; ++r) {
        for (int j = p; j >= r; --j) {
            const int i = span - p + j;
            const double denom = k[i + p - r + 1] - k[i];
            const double a = denom == 0 ? 0 : (u - k[i]) / denom;
            dx[j] = (1 - a) * dx[j - 1] + a * dx[j];
            dy[j] = (1 - a) * dy[j - 1] + a * dy[j];
            dw[j] = (1 - a) * dw[j - 1] + a * dw[j];
        }
    }
    const double w = dw[p] == 0 ? 1 : dw[p];
    return {dx[p] / w, dy[p] / w};
}

} // namespace

QPointF splinePointAt(const SplineGeom &s, double u) {
    return deBoor(s, u);
}

QVector<QPointF> splinePoints(const SplineGeom &s, double tolerance) {
    const int n = s.controlPoints.size();
    const int p = s.degree;
    // Evaluation costs the degree squared per point: beyond kMaxSplineDegree (no drawing program makes
    // one) the control polygon stands for the curve. The knot count is compared in long: a degree from
    // a file may be near the int limit.
    if (n >= 2 && p >= 1 && p <= kMaxSplineDegree && long(s.knots.size()) == long(n) + p + 1) {
        // Sample density from the control polygon's length; a length or tolerance that is no finite
        // number (coordinates near the double limit) takes the most samples, never a NaN as a count.
        double length = 0;
        for (int i = 1; i < n; ++i)
            length += std::hypot(s.controlPoints[i].x() - s.controlPoints[i - 1].x(),
                                 s.controlPoints[i].y() - s.controlPoints[i - 1].y());
        const double t = tolerance > 0 ? tolerance : length / 100;
        const double density = std::sqrt(length / std::max(t, 1e-12)) * 2 + double(n) * 2;
        const int samples = std::isfinite(density) ? int(std::clamp(density, 8.0, 2000.0)) : 2000;
        const double u0 = s.knots[p], u1 = s.knots[n];
        QVector<QPointF> out;
        out.reserve(samples + 1);
        for (int i = 0; i <= samples; ++i)
            out.append(deBoor(s, u0 + (u1 - u0) * i / samples));
        return out;
    }
    if (s.fitPoints.size() >= 2)
        return fitSplinePoints(s, tolerance);
    if (n >= 2)
        return s.controlPoints;
    return s.fitPoints;
}

QVector<QPointF> hatchLoopPoints(const HatchLoop &loop, double tolerance) {
    if (loop.isPolyline())
        return polylinePoints(loop.vertices, true, tolerance);
    QVector<QPointF> pts;
    for (const HatchEdge &edge : loop.edges) {
        QVector<QPointF> piece;
        switch (edge.type) {
        case HatchEdge::Line:
            piece << edge.start << edge.end;
            break;
        case HatchEdge::Arc:
            if (edge.counterClockwise)
                appendArc(piece, edge.center, edge.radius, edge.startAngle, edge.endAngle, tolerance);
            else // the counter-clockwise span from the mirrored end to the mirrored start, walked back
                appendArc(piece, edge.center, edge.radius, 360 - edge.endAngle, 360 - edge.startAngle,
                          tolerance);
            break;
        case HatchEdge::EllipseArc: {
            EllipseGeom e;
            e.center = edge.center;
            e.majorAxis = edge.majorAxis;
            e.ratio = edge.ratio;
            const double start = edge.counterClockwise ? edge.startAngle : 360 - edge.endAngle;
            const double end = edge.counterClockwise ? edge.endAngle : 360 - edge.startAngle;
            e.startParam = start * M_PI / 180;
            e.endParam = end * M_PI / 180;
            appendEllipse(piece, e, tolerance);
            break;
        }
        case HatchEdge::Spline:
            piece = splinePoints(edge.spline, tolerance);
            break;
        }
        if (!edge.counterClockwise && edge.type != HatchEdge::Line && edge.type != HatchEdge::Spline)
            std::reverse(piece.begin(), piece.end());
        pts += piece;
    }
    return pts;
}

} // namespace cad
