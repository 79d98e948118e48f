#include "splinefit.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace cad {

namespace {

using Matrix = std::vector<std::vector<double>>;

// The knot span that holds u (NURBS Book A2.1): n is the last control point's index.
int findSpan(int n, int p, double u, const QVector<double> &knots) {
    if (u >= knots[n + 1])
        return n;
    if (u <= knots[p])
        return p;
    int low = p, high = n + 1;
    int mid = (low + high) / 2;
    while (u < knots[mid] || u >= knots[mid + 1]) {
        if (u < knots[mid])
            high = mid;
        else
            low = mid;
        mid = (low + high) / 2;
    }
    return mid;
}

// The non-zero basis functions of span i at u and their derivatives up to `count` (NURBS Book
// A2.3): out[k][j] is the k-th derivative of N(i - p + j, p).
Matrix basisDerivatives(int i, double u, int p, int count, const QVector<double> &knots) {
    Matrix ndu(p + 1, std::vector<double>(p + 1, 0));
    std::vector<double> left(p + 1, 0), right(p + 1, 0);
    ndu[0][0] = 1;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - knots[i + 1 - j];
        right[j] = knots[i + j] - u;
        double saved = 0;
        for (int r = 0; r < j; ++r) {
            ndu[j][r] = right[r + 1] + left[j - r];
            const double temp = ndu[j][r] == 0 ? 0 : ndu[r][j - 1] / ndu[j][r];
            ndu[r][j] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
    Matrix out(count + 1, std::vector<double>(p + 1, 0));
    for (int j = 0; j <= p; ++j)
        out[0][j] = ndu[j][p];
    Matrix a(2, std::vector<double>(p + 1, 0));
    for (int r = 0; r <= p; ++r) {
        int s1 = 0, s2 = 1;
        a[0][0] = 1;
        for (int k = 1; k <= count; ++k) {
            double d = 0;
            const int rk = r - k, pk = p - k;
            if (r >= k) {
                a[s2][0] = a[s1][0] / ndu[pk + 1][rk];
                d = a[s2][0] * ndu[rk][pk];
            }
            const int j1 = rk >= -1 ? 1 : -rk;
            const int j2 = r - 1 <= pk ? k - 1 : p - r;
            for (int j = j1; j <= j2; ++j) {
                a[s2][j] = (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j];
                d += a[s2][j] * ndu[rk + j][pk];
            }
            if (r <= pk) {
                a[s2][k] = -a[s1][k - 1] / ndu[pk + 1][r];
                d += a[s2][k] * ndu[r][pk];
            }
            out[k][r] = d;
            std::swap(s1, s2);
        }
    }
    double factor = p;
    for (int k = 1; k <= count; ++k) {
        for (int j = 0; j <= p; ++j)
            out[k][j] *= factor;
        factor *= p - k;
    }
    return out;
}

// Solves rows · x = rhs for the x and y columns at once (Gaussian elimination, partial pivoting).
// False when the system is singular.
bool solve(Matrix rows, QVector<QPointF> rhs, QVector<QPointF> *out) {
    const int n = int(rows.size());
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        for (int r = col + 1; r < n; ++r) {
            if (std::abs(rows[r][col]) > std::abs(rows[pivot][col]))
                pivot = r;
        }
        if (!(std::abs(rows[pivot][col]) > 1e-14))
            return false;
        std::swap(rows[col], rows[pivot]);
        std::swap(rhs[col], rhs[pivot]);
        for (int r = col + 1; r < n; ++r) {
            const double f = rows[r][col] / rows[col][col];
            if (f == 0)
                continue;
            for (int c = col; c < n; ++c)
                rows[r][c] -= f * rows[col][c];
            rhs[r] -= rhs[col] * f;
        }
    }
    out->resize(n);
    for (int r = n - 1; r >= 0; --r) {
        QPointF sum = rhs[r];
        for (int c = r + 1; c < n; ++c)
            sum -= (*out)[c] * rows[r][c];
        (*out)[r] = sum / rows[r][r];
        if (!std::isfinite((*out)[r].x()) || !std::isfinite((*out)[r].y()))
            return false;
    }
    return true;
}

// The points without repeats (one after another, and a closed one's last point equal to its first).
QVector<QPointF> distinct(const QVector<QPointF> &points, bool closed) {
    QVector<QPointF> out;
    for (const QPointF &p : points) {
        if (out.isEmpty() || out.last() != p)
            out.append(p);
    }
    if (closed && out.size() > 1 && out.last() == out.first())
        out.removeLast();
    return out;
}

QPointF unit(const QPointF &v) {
    const double length = std::hypot(v.x(), v.y());
    return length > 0 && std::isfinite(length) ? v / length : QPointF();
}

} // namespace

std::optional<SplineGeom> fitSpline(const QVector<QPointF> &fitPoints, const QPointF &startTangent,
                                    const QPointF &endTangent, bool closed) {
    const QVector<QPointF> given = distinct(fitPoints, closed);
    if (given.size() < (closed ? 3 : 2) || given.size() > kMaxSplinePoints)
        return std::nullopt;
    QVector<QPointF> q = given;
    if (closed)
        q.append(q.first());
    const int m = q.size() - 1; // the last fit point's index
    const int p = 3;
    const int count = m + 3; // control points
    // Chord-length parameters scaled to 0..1, so the system is as well conditioned at any size.
    QVector<double> u(m + 1, 0);
    for (int k = 1; k <= m; ++k)
        u[k] = u[k - 1] + std::hypot(q[k].x() - q[k - 1].x(), q[k].y() - q[k - 1].y());
    const double total = u.last();
    if (!(total > 0) || !std::isfinite(total))
        return std::nullopt;
    for (double &v : u)
        v /= total;
    QVector<double> knots;
    for (int k = 0; k < p; ++k)
        knots.append(u.first());
    for (double v : u)
        knots.append(v);
    for (int k = 0; k < p; ++k)
        knots.append(u.last());

    // One row per condition: a point, or a derivative at an end.
    Matrix rows;
    QVector<QPointF> rhs;
    auto row = [&](double at, int derivative) {
        const int span = findSpan(count - 1, p, at, knots);
        const Matrix ders = basisDerivatives(span, at, p, derivative, knots);
        std::vector<double> r(count, 0);
        for (int j = 0; j <= p; ++j)
            r[span - p + j] = ders[derivative][j];
        return r;
    };
    auto minus = [](std::vector<double> a, const std::vector<double> &b) {
        for (size_t i = 0; i < a.size(); ++i)
            a[i] -= b[i];
        return a;
    };
    for (int k = 0; k <= m; ++k) {
        rows.push_back(row(u[k], 0));
        rhs.append(q[k]);
    }
    const QPointF d0 = unit(startTangent), d1 = unit(endTangent);
    if (closed) {
        // Smooth through the seam: the same first and second derivatives at both ends.
        rows.push_back(minus(row(u.first(), 1), row(u.last(), 1)));
        rhs.append(QPointF());
        rows.push_back(minus(row(u.first(), 2), row(u.last(), 2)));
        rhs.append(QPointF());
    } else {
        // A unit tangent on the chord-length curve is `total` long in the scaled parameter.
        rows.push_back(row(u.first(), d0.isNull() ? 2 : 1));
        rhs.append(d0 * total);
        rows.push_back(row(u.last(), d1.isNull() ? 2 : 1));
        rhs.append(d1 * total);
    }
    SplineGeom s;
    s.degree = p;
    s.flags = closed ? 1 | 8 : 8;
    s.knots = knots;
    if (!solve(rows, rhs, &s.controlPoints))
        return std::nullopt;
    s.fitPoints = given;
    if (!closed) {
        s.startTangent = d0;
        s.endTangent = d1;
    }
    return s;
}

std::optional<SplineGeom> controlSpline(const QVector<QPointF> &controlPoints, int degree, bool closed) {
    const QVector<QPointF> given = distinct(controlPoints, closed);
    const int n = given.size();
    if (n < (closed ? 3 : 2) || n > kMaxSplinePoints)
        return std::nullopt;
    SplineGeom s;
    s.degree = std::clamp(degree, 1, n - 1);
    const int p = s.degree;
    s.controlPoints = given;
    if (closed) {
        // Periodic: the first p points again after the last, on uniform knots.
        for (int k = 0; k < p; ++k)
            s.controlPoints.append(given[k]);
        for (int k = 0; k <= n + 2 * p; ++k)
            s.knots.append(k);
        s.flags = 1 | 2 | 8;
        return s;
    }
    for (int k = 0; k <= p; ++k)
        s.knots.append(0);
    for (int k = 1; k < n - p; ++k)
        s.knots.append(k);
    for (int k = 0; k <= p; ++k)
        s.knots.append(n - p);
    s.flags = 8;
    return s;
}

} // namespace cad
