#include "polylinewidth.h"

#include "curves.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace cad {

namespace {

// How far a mitred corner may reach from its vertex, in half widths; a sharper corner is bevelled.
constexpr double kMiterLimit = 8;

struct Segment {
    QVector<QPointF> left, right; // the edges from the start vertex to the end vertex
    QPointF startDirection, endDirection;
    QPointF startVertex, endVertex;
    double startWidth = 0, endWidth = 0;
    bool wide = false;
    QVector<QPointF> middle; // for a segment too thin to be an area
};

double usableWidth(double w) {
    return std::isfinite(w) && w > 0 ? w : 0;
}

// A vertex's widths, or the polyline's constant width when it gives none.
void widthsOf(const PolylineGeom &pl, int vertex, double *start, double *end) {
    const VertexExtras &v = pl.vertices.extras(vertex);
    const bool own = v.startWidth != 0 || v.endWidth != 0;
    *start = usableWidth(own ? v.startWidth : pl.constantWidth);
    *end = usableWidth(own ? v.endWidth : pl.constantWidth);
}

QPointF unit(const QPointF &v) {
    const double length = std::hypot(v.x(), v.y());
    return length > 0 ? v / length : QPointF();
}

double cross(const QPointF &a, const QPointF &b) {
    return a.x() * b.y() - a.y() * b.x();
}

// The segment's middle line sampled, with the left normal and the width at each sample.
Segment makeSegment(const QPointF &a, const QPointF &b, double bulge, double w0, double w1, double minWidth,
                    double tolerance) {
    Segment s;
    s.startVertex = a;
    s.endVertex = b;
    s.startWidth = w0;
    s.endWidth = w1;
    s.wide = std::max(w0, w1) > 0 && std::max(w0, w1) >= minWidth;
    QVector<QPointF> points, normals;
    QPointF center;
    double radius = 0, a0 = 0, a1 = 0;
    if (bulgeArc(a, b, bulge, &center, &radius, &a0, &a1)) {
        const double sweep = 4 * std::atan(bulge); // signed: clockwise for a negative bulge
        const double start = std::atan2(a.y() - center.y(), a.x() - center.x());
        const int n = arcSegments(radius, sweep, tolerance);
        const double turn = sweep > 0 ? 1 : -1;
        for (int i = 0; i <= n; ++i) {
            const double t = start + sweep * i / n;
            const QPointF radial(std::cos(t), std::sin(t));
            points.append(i == 0 ? a : (i == n ? b : center + radial * radius));
            normals.append(-radial * turn); // left of the way along: inwards when turning left
        }
        s.startDirection = QPointF(-std::sin(start), std::cos(start)) * turn;
        s.endDirection = QPointF(-std::sin(start + sweep), std::cos(start + sweep)) * turn;
    } else {
        const QPointF d = unit(b - a);
        points = {a, b};
        normals = {QPointF(-d.y(), d.x()), QPointF(-d.y(), d.x())};
        s.startDirection = s.endDirection = d;
    }
    if (!s.wide) {
        s.middle = points;
        return s;
    }
    const int last = points.size() - 1;
    for (int i = 0; i <= last; ++i) {
        const double half = (w0 + (w1 - w0) * i / std::max(1, last)) / 2;
        s.left.append(points[i] + normals[i] * half);
        s.right.append(points[i] - normals[i] * half);
    }
    return s;
}

// The corner where two edges meet: where their lines cross, unless they run (nearly) parallel or the
// corner would reach further than the miter limit.
bool miter(const QPointF &p, const QPointF &d, const QPointF &q, const QPointF &e, const QPointF &vertex,
           double reach, QPointF *corner) {
    const double c = cross(d, e);
    if (std::abs(c) < 1e-9)
        return false;
    const QPointF m = p + d * (cross(q - p, e) / c);
    if (!std::isfinite(m.x()) || !std::isfinite(m.y()) || std::hypot(m.x() - vertex.x(), m.y() - vertex.y()) > reach)
        return false;
    *corner = m;
    return true;
}

// Mitres the corner between two wide segments, or fills it with a bevel.
void join(Segment &before, Segment &after, WidePolyline &out) {
    if (!before.wide || !after.wide || before.endWidth <= 0 || after.startWidth <= 0)
        return;
    const QPointF &vertex = after.startVertex;
    const double reach = kMiterLimit * std::max(before.endWidth, after.startWidth) / 2;
    for (const bool leftSide : {true, false}) {
        QPointF &end = leftSide ? before.left.last() : before.right.last();
        QPointF &start = leftSide ? after.left.first() : after.right.first();
        QPointF corner;
        if (miter(end, before.endDirection, start, after.startDirection, vertex, reach, &corner)) {
            end = corner;
            start = corner;
        } else if (end != start) {
            out.areas.append(QPolygonF({vertex, end, start}));
        }
    }
}

double signedArea(const QPolygonF &polygon) {
    double twice = 0;
    for (int i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
        twice += cross(polygon[j], polygon[i]);
    return twice / 2;
}

} // namespace

bool hasWidth(const PolylineGeom &pl) {
    if (usableWidth(pl.constantWidth) > 0)
        return true;
    for (int i = 0; pl.vertices.hasExtras() && i < pl.vertices.size(); ++i)
        if (usableWidth(pl.vertices.startWidth(i)) > 0 || usableWidth(pl.vertices.endWidth(i)) > 0)
            return true;
    return false;
}

WidePolyline widePolyline(const PolylineGeom &pl, double minWidth, double tolerance) {
    WidePolyline out;
    const int n = pl.vertices.size();
    const int count = pl.closed ? n : n - 1;
    // Moved, never copied, as it grows: a polyline may have hundreds of thousands of segments.
    std::vector<Segment> segments;
    segments.reserve(size_t(std::max(0, count)));
    for (int i = 0; i < count; ++i) {
        const PolylineVertex &v = pl.vertices[i];
        const QPointF &end = pl.vertices[(i + 1) % n].point;
        if (v.point == end)
            continue; // no direction to give it a width
        double w0 = 0, w1 = 0;
        widthsOf(pl, i, &w0, &w1);
        segments.push_back(makeSegment(v.point, end, v.bulge, w0, w1, minWidth, tolerance));
    }
    for (size_t i = 1; i < segments.size(); ++i)
        join(segments[i - 1], segments[i], out);
    if (pl.closed && segments.size() > 1)
        join(segments.back(), segments.front(), out);
    for (QPolygonF &corner : out.areas)
        if (signedArea(corner) < 0)
            std::reverse(corner.begin(), corner.end());
    QVector<QPointF> line;
    for (const Segment &s : segments) {
        if (!s.wide) {
            if (!line.isEmpty() && line.last() == s.middle.first())
                line += s.middle.mid(1);
            else {
                if (!line.isEmpty())
                    out.lines.append(line);
                line = s.middle;
            }
            continue;
        }
        if (!line.isEmpty()) {
            out.lines.append(line);
            line.clear();
        }
        QPolygonF area(s.left);
        for (int i = s.right.size() - 1; i >= 0; --i)
            area.append(s.right[i]);
        if (signedArea(area) < 0)
            std::reverse(area.begin(), area.end());
        out.areas.append(area);
    }
    if (!line.isEmpty())
        out.lines.append(line);
    return out;
}

} // namespace cad
