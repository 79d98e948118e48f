#include "fitspline.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace cad {

namespace {

constexpr int kMaxSamples = 20000;

double distance(const QPointF &a, const QPointF &b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// The second derivatives at the points of a C2 cubic through `points` at parameters `t`: natural ends,
// or clamped to the first derivatives `start` and `end` when given (not null).
std::vector<QPointF> secondDerivatives(const std::vector<QPointF> &points, const std::vector<double> &t,
                                       const QPointF *start, const QPointF *end) {
    const size_t n = points.size();
    std::vector<double> below(n, 0), diagonal(n, 1), above(n, 0);
    std::vector<QPointF> right(n);
    const auto slope = [&](size_t i) { return (points[i + 1] - points[i]) / (t[i + 1] - t[i]); };
    for (size_t i = 1; i + 1 < n; ++i) {
        const double h0 = t[i] - t[i - 1], h1 = t[i + 1] - t[i];
        below[i] = h0;
        diagonal[i] = 2 * (h0 + h1);
        above[i] = h1;
        right[i] = (slope(i) - slope(i - 1)) * 6;
    }
    if (start) {
        const double h = t[1] - t[0];
        diagonal[0] = 2 * h;
        above[0] = h;
        right[0] = (slope(0) - *start) * 6;
    }
    if (end) {
        const double h = t[n - 1] - t[n - 2];
        below[n - 1] = h;
        diagonal[n - 1] = 2 * h;
        right[n - 1] = (*end - slope(n - 2)) * 6;
    }
    // Thomas' algorithm: the matrix is diagonally dominant.
    for (size_t i = 1; i < n; ++i) {
        const double m = below[i] / diagonal[i - 1];
        diagonal[i] -= m * above[i - 1];
        right[i] -= right[i - 1] * m;
    }
    std::vector<QPointF> second(n);
    second[n - 1] = right[n - 1] / diagonal[n - 1];
    for (size_t i = n - 1; i-- > 0;)
        second[i] = (right[i] - second[i + 1] * above[i]) / diagonal[i];
    return second;
}

QPointF unitOrNull(const QPointF &v) {
    const double l = std::hypot(v.x(), v.y());
    return l > 0 && std::isfinite(l) ? v / l : QPointF();
}

} // namespace

QVector<QPointF> fitSplinePoints(const SplineGeom &s, double tolerance) {
    std::vector<QPointF> points;
    for (const QPointF &p : s.fitPoints)
        if (std::isfinite(p.x()) && std::isfinite(p.y()) && (points.empty() || p != points.back()))
            points.push_back(p);
    const bool closed = (s.flags & 1) || (points.size() > 2 && points.front() == points.back());
    if (closed && points.size() > 1 && points.front() == points.back())
        points.pop_back();
    if (points.size() < 2)
        return QVector<QPointF>(points.begin(), points.end());
    if (points.size() == 2 && !closed)
        return {points[0], points[1]};
    // A closed curve: the points repeated before and after, the middle turn kept (its ends bend as
    // the points beside them say, which is the periodic curve to within far less than a pixel).
    const size_t count = points.size();
    const size_t pad = closed ? std::min<size_t>(count, 4) : 0;
    std::vector<QPointF> all;
    for (size_t i = 0; i < pad; ++i)
        all.push_back(points[count - pad + i]);
    all.insert(all.end(), points.begin(), points.end());
    if (closed)
        for (size_t i = 0; i <= pad; ++i)
            all.push_back(points[i % count]);
    std::vector<double> t(all.size(), 0);
    for (size_t i = 1; i < all.size(); ++i)
        t[i] = t[i - 1] + distance(all[i - 1], all[i]);
    if (!std::isfinite(t.back())) // points near the limits of a double: their chords stand for the curve
        return QVector<QPointF>(points.begin(), points.end());
    const QPointF startTangent = unitOrNull(s.startTangent), endTangent = unitOrNull(s.endTangent);
    const bool clampStart = !closed && !startTangent.isNull(), clampEnd = !closed && !endTangent.isNull();
    const std::vector<QPointF> m =
        secondDerivatives(all, t, clampStart ? &startTangent : nullptr, clampEnd ? &endTangent : nullptr);

    const size_t first = pad, last = closed ? pad + count : all.size() - 1;
    const double length = t[last] - t[first];
    const double tol = tolerance > 0 ? tolerance : length / 1000;
    QVector<QPointF> out;
    out.append(all[first]);
    for (size_t i = first; i < last && out.size() < kMaxSamples; ++i) {
        const double h = t[i + 1] - t[i];
        // The chords stray at most |S''| h² / 8 from the curve; S'' is linear along the piece.
        const double bend = std::max(std::hypot(m[i].x(), m[i].y()), std::hypot(m[i + 1].x(), m[i + 1].y()));
        const double pieces = std::ceil(h * std::sqrt(bend / (8 * tol)));
        const int steps = int(std::clamp(std::isfinite(pieces) ? pieces : 1.0, 1.0, 1000.0));
        for (int k = 1; k <= steps; ++k) {
            if (k == steps) {
                out.append(all[i + 1]);
                break;
            }
            const double a = h * (steps - k) / steps, b = h * k / steps; // t(i+1) - u, u - t(i)
            const QPointF p = m[i] * (a * a * a / (6 * h)) + m[i + 1] * (b * b * b / (6 * h)) +
                              (all[i] / h - m[i] * (h / 6)) * a + (all[i + 1] / h - m[i + 1] * (h / 6)) * b;
            out.append(p);
        }
    }
    return out;
}

} // namespace cad
