/*
 * Finds the closed loops that bound a hatch, around a picked point or from chosen objects. For a
 * point, the visible curves near it become line and arc segments, are cut where they cross and
 * joined into a graph, and the smallest face holding the point becomes the outline, with the
 * separate parts inside it as islands. A result counts once the region lies inside the searched
 * box or the box holds the whole drawing; otherwise a box four times as wide is tried. For
 * objects, each closed one is a loop of its own and nesting depth decides which are used, without
 * looking for crossings.
 */
#include "hatchboundary.h"

#include "curves.h"
#include "document.h"

#include <QPolygonF>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace cad {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr size_t kMaxPieces = 200000; // beyond this the search gives up and says so
constexpr int kChordsPerTurn = 96;    // arcs as chords for areas and containment

// Positive when b lies counter-clockwise from a. Summed around a loop it gives twice the signed
// area, which is how outlines are told from outsides below.
double cross(const QPointF &a, const QPointF &b) {
    return a.x() * b.y() - a.y() * b.x();
}
double dot(const QPointF &a, const QPointF &b) {
    return a.x() * b.x() + a.y() * b.y();
}
double length(const QPointF &v) {
    return std::hypot(v.x(), v.y());
}

// A straight piece of a curve, or an arc: centre, radius, start angle and signed sweep (radians).
struct Segment {
    bool arc = false;
    QPointF a, b;
    QPointF c;
    double r = 0, a0 = 0, sweep = 0;

    // The point at fraction t of the piece, 0 at a and 1 at b. Cuts and edges are stored as such
    // fractions, so lines and arcs can be handled alike.
    QPointF at(double t) const {
        if (!arc)
            return a + (b - a) * t;
        const double angle = a0 + sweep * t;
        return c + QPointF(std::cos(angle), std::sin(angle)) * r;
    }
    double size() const { return arc ? std::abs(sweep) * r : length(b - a); }
    QRectF box() const {
        // The whole circle's box, often larger than the arc's own. It serves to rule out pairs,
        // and crossings off the arc are rejected later by their parameter.
        if (arc)
            return QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r);
        return QRectF(a, b).normalized();
    }
    // Where an angle lies along the arc (0 at its start, 1 at its end); values just outside count.
    double parameterOf(double angle) const {
        // Measured in the direction of the sweep, so clockwise arcs work as well. With a start of
        // 350°, a sweep of 40° and an angle of 10°, fmod gives -340°, a turn added makes 20°, and
        // the result is 0.5.
        double off = sweep > 0 ? std::fmod(angle - a0, kTwoPi) : std::fmod(a0 - angle, kTwoPi);
        if (off < 0)
            off += kTwoPi;
        // An angle just before the start would come out as almost a whole turn. As a tiny negative
        // value it can still pass within() as the start of the arc.
        if (off > kTwoPi - 1e-9)
            off -= kTwoPi;
        return off / std::abs(sweep);
    }
};

// Turns entities into segments. Pieces no longer than the tolerance are dropped here, so each
// stored segment has a length or sweep that is not zero, and the crossing code can divide by it.
class SegmentList {
  public:
    explicit SegmentList(double tolerance) : m_tolerance(tolerance) {}

    void line(const QPointF &a, const QPointF &b) {
        if (length(b - a) > m_tolerance)
            m_segments.push_back(Segment{false, a, b, {}, 0, 0, 0});
    }
    void arc(const QPointF &c, double r, double a0, double sweep) {
        if (r * std::abs(sweep) <= m_tolerance)
            return;
        // Arcs longer than half a turn are cut in two, so no piece closes on itself.
        const int parts = std::abs(sweep) > kTwoPi / 2 + 1e-9 ? 2 : 1;
        // A full circle from angle 0 becomes two arcs of sweep π, starting at 0 and at π. In one
        // piece its two ends would be the same node, and makeEdges drops such edges.
        for (int i = 0; i < parts; ++i) {
            Segment s;
            s.arc = true;
            s.c = c;
            s.r = r;
            s.a0 = a0 + sweep * i / parts;
            s.sweep = sweep / parts;
            s.a = s.at(0);
            s.b = s.at(1);
            m_segments.push_back(s);
        }
    }
    // A bulge is the tangent of a quarter of the arc's angle, signed by direction: 1 gives 4 ·
    // atan(1) = π, a counter-clockwise half circle, and -1 the clockwise one.
    void bulge(const QPointF &p0, const QPointF &p1, double bulge) {
        QPointF c;
        double r, start, end;
        // Only the centre and radius are used from here. The start angle is taken from p0 and the
        // sweep from the bulge, so the arc runs from p0 to p1 whichever way it turns.
        if (!bulgeArc(p0, p1, bulge, &c, &r, &start, &end))
            return line(p0, p1);
        arc(c, r, std::atan2(p0.y() - c.y(), p0.x() - c.x()), 4 * std::atan(bulge));
    }
    void points(const QVector<QPointF> &pts) {
        for (int i = 1; i < pts.size(); ++i)
            line(pts[i - 1], pts[i]);
    }
    // The curves of an entity; false for kinds that bound no hatch.
    bool add(const Entity &e) {
        // The precision for flattening ellipses and splines to chords. Circles, arcs and bulges
        // stay arcs, so they come back as bulges in the resulting loop.
        const double chord = m_tolerance * 100;
        if (const auto *g = e.as<LineGeom>()) {
            line(g->start, g->end);
        } else if (const auto *g = e.as<ArcGeom>()) {
            // ArcGeom holds degrees while segments work in radians.
            const double sweep = normalizedSweep(g->endAngle - g->startAngle, 360);
            arc(g->center, g->radius, qDegreesToRadians(g->startAngle), qDegreesToRadians(sweep));
        } else if (const auto *g = e.as<CircleGeom>()) {
            arc(g->center, g->radius, 0, kTwoPi);
        } else if (const auto *g = e.as<EllipseGeom>()) {
            QVector<QPointF> pts;
            appendEllipse(pts, *g, chord);
            points(pts);
        } else if (const auto *g = e.as<PolylineGeom>()) {
            const int n = g->vertices.size();
            for (int i = 0; i + 1 < n; ++i)
                bulge(g->vertices[i].point, g->vertices[i + 1].point, g->vertices[i].bulge);
            // The last vertex's bulge belongs to the piece back to the first vertex. The test on n
            // also keeps an empty polyline from being indexed at -1.
            if (g->closed && n > 1)
                bulge(g->vertices[n - 1].point, g->vertices[0].point, g->vertices[n - 1].bulge);
        } else if (const auto *g = e.as<SplineGeom>()) {
            points(splinePoints(*g, chord));
        } else if (const auto *g = e.as<SolidGeom>()) {
            const auto &c = g->corners;
            // A solid's corners are stored crosswise, so the outline runs 0, 1, 3, 2; in stored
            // order it would cross itself. Where two corners coincide, line() drops the empty
            // side.
            points({c[0], c[1], c[3], c[2], c[0]});
        } else {
            return false;
        }
        return true;
    }
    std::vector<Segment> &segments() { return m_segments; }

  private:
    double m_tolerance;
    std::vector<Segment> m_segments;
};

// The curves cut at every crossing, as a graph: nodes (merged within the tolerance), edges (pieces
// of segments between two nodes) and the faces they bound.
class Arrangement {
  public:
    // As a cell is wider than the tolerance, a node within the tolerance of a point lies in that
    // point's cell or one of its eight neighbours, the nine that nodeAt searches.
    Arrangement(std::vector<Segment> segments, double tolerance)
        : m_segments(std::move(segments)), m_tolerance(tolerance), m_cell(2 * tolerance) {}

    // The order matters: edges are made from the cuts, dead ends must go before the edges are
    // ordered around their nodes, and the walk relies on that order. False means more than
    // kMaxPieces edges, and no faces are built then.
    bool build() {
        cutAtCrossings();
        if (!makeEdges())
            return false;
        pruneDangling();
        orderAroundNodes();
        walkFaces();
        return true;
    }

    // A closed walk of half edges with the face on its left. An edge between two regions appears
    // in both walks, once in each direction. The polygon has arcs as chords and serves area and
    // containment; loopOf goes back to the segments for the true arcs.
    struct Face {
        std::vector<int> halves;
        QVector<QPointF> polygon;
        double area = 0; // > 0 counter-clockwise (a region's outline), < 0 a connected part's outside
        QRectF box;
    };
    const std::vector<Face> &faces() const { return m_faces; }

    // The loop along a face's edges: vertices with the bulges of its arcs.
    HatchLoop loopOf(const Face &face, int flags) const {
        HatchLoop loop;
        loop.flags = flags;
        loop.closed = true;
        for (int h : face.halves) {
            const Edge &e = m_edges[size_t(h / 2)];
            const Segment &s = m_segments[size_t(e.segment)];
            const bool forward = h % 2 == 0;
            // An odd half edge runs against its segment, so it starts at t1.
            const double from = forward ? e.t0 : e.t1, to = forward ? e.t1 : e.t0;
            PolylineVertex v;
            v.point = s.at(from);
            // Each vertex is the start of its piece, and the next piece supplies the end. Walking
            // a whole arc of sweep π backwards gives to - from = -1 and a bulge of tan(-π/4) = -1,
            // so the direction comes out by itself.
            v.bulge = s.arc ? std::tan(s.sweep * (to - from) / 4) : 0;
            loop.vertices.append(v);
        }
        return loop;
    }
    int edgeOf(int half) const { return half / 2; }

  private:
    // Edge e has two half edges, 2e from n0 to n1 and 2e + 1 back. So h / 2 is the edge of half h,
    // h % 2 its direction and h ^ 1 the opposite half. Pruned edges are marked dead instead of
    // erased, since erasing would shift these numbers.
    struct Edge {
        int segment = 0;
        double t0 = 0, t1 = 1;
        int n0 = 0, n1 = 0;
        bool alive = true;
    };

    // Records a cut unless it falls within the tolerance of an end, where makeEdges puts a cut
    // anyway. The slack is the tolerance as a fraction of the piece: for length 10 and tolerance
    // 0.01 it is 0.001, so a cut at 0.0005 is ignored.
    void split(size_t i, double t) {
        const double slack = m_tolerance / std::max(m_segments[i].size(), m_tolerance);
        if (t > slack && t < 1 - slack)
            m_cuts[i].push_back(t);
    }
    // Accepts crossings slightly past the ends, so curves that meet only within the tolerance are
    // still joined. split() then cuts just the one that is met in its middle.
    bool within(size_t i, double t) const {
        const double slack = m_tolerance / std::max(m_segments[i].size(), m_tolerance);
        return t >= -slack && t <= 1 + slack;
    }

    void crossLines(size_t i, size_t j) {
        const Segment &s = m_segments[i], &o = m_segments[j];
        const QPointF d1 = s.b - s.a, d2 = o.b - o.a;
        const double den = cross(d1, d2);
        // Relative to both lengths this is the sine of the angle between the lines, so the test
        // for parallel does not depend on scale.
        if (std::abs(den) > 1e-12 * length(d1) * length(d2)) {
            // Solves s.a + t · d1 = o.a + u · d2. For s from (0,0) to (4,0) and o from (1,-1) to
            // (1,1), den is 8, t = 2/8 = 0.25 and u = 4/8 = 0.5.
            const double t = cross(o.a - s.a, d2) / den, u = cross(o.a - s.a, d1) / den;
            if (within(i, t) && within(j, u)) {
                split(i, t);
                split(j, u);
            }
            return;
        }
        // Parallel: lying on each other, each is cut where the other ends.
        if (std::abs(cross(o.a - s.a, d1)) / length(d1) > m_tolerance)
            return;
        // Each end is projected onto the other line; split() ignores those that fall outside it or
        // on its ends.
        for (const QPointF &p : {o.a, o.b})
            split(i, dot(p - s.a, d1) / dot(d1, d1));
        for (const QPointF &p : {s.a, s.b})
            split(j, dot(p - o.a, d2) / dot(d2, d2));
    }

    void crossLineArc(size_t i, size_t j) {
        const Segment &s = m_segments[i], &o = m_segments[j];
        const QPointF d = s.b - s.a, f = s.a - o.c;
        // The line's point at t put into the circle's equation gives at² + bt + c = 0, with t
        // already the fraction along the segment.
        const double a = dot(d, d), b = 2 * dot(f, d);
        const double c = dot(f, f) - o.r * o.r;
        double disc = b * b - 4 * a * c;
        // Touching within the tolerance counts as touching.
        const double touch = 4 * a * (2 * o.r * m_tolerance);
        // For a centre at distance d from the line, the discriminant is 4a(r² - d²). At d = r +
        // tolerance that is about -4a · 2r · tolerance, which is the bound here. Between it and 0,
        // the clamp below takes the line's nearest point as the touching point.
        if (disc < -touch)
            return;
        disc = std::max(disc, 0.0);
        const double root = std::sqrt(disc);
        for (double t : {(-b - root) / (2 * a), (-b + root) / (2 * a)}) {
            if (!within(i, t))
                continue;
            const QPointF p = s.at(t);
            const double u = o.parameterOf(std::atan2(p.y() - o.c.y(), p.x() - o.c.x()));
            if (within(j, u)) {
                split(i, t);
                split(j, u);
            }
            // A touching line has both roots equal, so the second would repeat the cut.
            if (root == 0)
                break;
        }
    }

    void crossArcs(size_t i, size_t j) {
        const Segment &s = m_segments[i], &o = m_segments[j];
        const QPointF d = o.c - s.c;
        const double dist = length(d);
        // Circles with one centre have no line between centres, and the formulas further down
        // would divide by zero.
        if (dist < m_tolerance) {
            if (std::abs(s.r - o.r) > m_tolerance)
                return;
            // The same circle: each is cut where the other ends.
            for (const QPointF &p : {o.a, o.b})
                split(i, s.parameterOf(std::atan2(p.y() - s.c.y(), p.x() - s.c.x())));
            for (const QPointF &p : {s.a, s.b})
                split(j, o.parameterOf(std::atan2(p.y() - o.c.y(), p.x() - o.c.x())));
            return;
        }
        // Apart from each other, or one inside the other, with the tolerance granted both ways.
        if (dist > s.r + o.r + m_tolerance || dist < std::abs(s.r - o.r) - m_tolerance)
            return;
        // The common points lie on a line across the one between the centres: along is its
        // distance from s.c, h how far the points are to either side. Two radii of 5 with centres
        // 6 apart give along = 3 and h = 4.
        const double along = (s.r * s.r - o.r * o.r + dist * dist) / (2 * dist);
        const double h = std::sqrt(std::max(0.0, s.r * s.r - along * along));
        const QPointF base = s.c + d * (along / dist);
        const QPointF n(-d.y() / dist, d.x() / dist);
        for (const QPointF &p : {base + n * h, base - n * h}) {
            const double t = s.parameterOf(std::atan2(p.y() - s.c.y(), p.x() - s.c.x()));
            const double u = o.parameterOf(std::atan2(p.y() - o.c.y(), p.x() - o.c.x()));
            if (within(i, t) && within(j, u)) {
                split(i, t);
                split(j, u);
            }
            if (h == 0)
                break;
        }
    }

    void cutAtCrossings() {
        const size_t n = m_segments.size();
        m_cuts.assign(n, {});
        std::vector<size_t> order(n);
        std::vector<QRectF> boxes(n);
        for (size_t i = 0; i < n; ++i) {
            order[i] = i;
            // A horizontal or vertical line has a box without height or width, which
            // QRectF::intersects never reports as overlapping. The margin gives it some, and lets
            // curves that touch within the tolerance be paired.
            boxes[i] = m_segments[i].box().adjusted(-m_tolerance, -m_tolerance, m_tolerance, m_tolerance);
        }
        // With boxes sorted by their left sides, the inner loop can stop at the first box that
        // starts beyond the right side of the current one. Each pair is looked at once, as m
        // starts after k.
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return boxes[a].left() < boxes[b].left(); });
        for (size_t k = 0; k < n; ++k) {
            const size_t i = order[k];
            for (size_t m = k + 1; m < n && boxes[order[m]].left() <= boxes[i].right(); ++m) {
                const size_t j = order[m];
                if (!boxes[i].intersects(boxes[j]))
                    continue;
                const bool arcI = m_segments[i].arc, arcJ = m_segments[j].arc;
                if (!arcI && !arcJ)
                    crossLines(i, j);
                else if (!arcI)
                    crossLineArc(i, j);
                else if (!arcJ)
                    crossLineArc(j, i);
                else
                    crossArcs(i, j);
            }
        }
    }

    // The node within the tolerance of p, or a new one there. The first match is taken, not the
    // nearest, and a node keeps the position it was made with.
    int nodeAt(const QPointF &p) {
        const long long x = std::llround(std::floor(p.x() / m_cell)), y = std::llround(std::floor(p.y() / m_cell));
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy) {
                const auto it = m_grid.find(key(x + dx, y + dy));
                if (it == m_grid.end())
                    continue;
                for (int node : it->second)
                    if (length(m_nodes[size_t(node)] - p) <= m_tolerance)
                        return node;
            }
        m_nodes.push_back(p);
        m_grid[key(x, y)].push_back(int(m_nodes.size() - 1));
        return int(m_nodes.size() - 1);
    }
    // Two cells may share a key. That merely mixes their nodes in one list, as nodeAt still checks
    // each node's distance.
    static long long key(long long x, long long y) { return x * 73856093LL ^ y * 19349663LL; }

    bool makeEdges() {
        std::unordered_set<std::string> seen;
        for (size_t i = 0; i < m_segments.size(); ++i) {
            std::vector<double> cuts = m_cuts[i];
            cuts.push_back(0);
            cuts.push_back(1);
            std::sort(cuts.begin(), cuts.end());
            for (size_t k = 1; k < cuts.size(); ++k) {
                const double t0 = cuts[k - 1], t1 = cuts[k];
                const Segment &s = m_segments[i];
                // Several curves through one point cut a segment there several times, leaving
                // pieces of almost no length between those cuts.
                if ((t1 - t0) * s.size() <= m_tolerance)
                    continue;
                Edge e{int(i), t0, t1, nodeAt(s.at(t0)), nodeAt(s.at(t1)), true};
                if (e.n0 == e.n1)
                    continue;
                // The same piece twice (curves drawn over each other) bounds nothing twice.
                const QPointF mid = s.at((t0 + t1) / 2);
                // The nodes are put in order so that direction does not matter. The middle point
                // tells apart pieces with the same two ends, such as an arc and its chord, which
                // together do bound a region.
                const std::string id = std::to_string(std::min(e.n0, e.n1)) + ',' + std::to_string(std::max(e.n0, e.n1)) +
                                       ',' + std::to_string(std::llround(mid.x() / m_cell)) + ',' +
                                       std::to_string(std::llround(mid.y() / m_cell));
                if (!seen.insert(id).second)
                    continue;
                m_edges.push_back(e);
                if (m_edges.size() > kMaxPieces)
                    return false;
            }
        }
        return true;
    }

    // Removes edges that lead nowhere, from their free ends inwards, until no node has exactly one
    // live edge. A line across a square loses what sticks out on both sides and keeps the part
    // that divides it. A link between two closed shapes has no free end and stays.
    void pruneDangling() {
        std::vector<std::vector<int>> around(m_nodes.size());
        for (size_t e = 0; e < m_edges.size(); ++e) {
            around[size_t(m_edges[e].n0)].push_back(int(e));
            around[size_t(m_edges[e].n1)].push_back(int(e));
        }
        std::vector<int> degree(m_nodes.size());
        std::vector<int> ends;
        for (size_t n = 0; n < m_nodes.size(); ++n) {
            degree[n] = int(around[n].size());
            if (degree[n] == 1)
                ends.push_back(int(n));
        }
        while (!ends.empty()) {
            const int n = ends.back();
            ends.pop_back();
            // A node in the list has at most one live edge left, or none if the edge was removed
            // from its other end first.
            for (int e : around[size_t(n)]) {
                Edge &edge = m_edges[size_t(e)];
                if (!edge.alive)
                    continue;
                edge.alive = false;
                const int other = edge.n0 == n ? edge.n1 : edge.n0;
                --degree[size_t(n)];
                if (--degree[size_t(other)] == 1)
                    ends.push_back(other);
            }
        }
    }

    // Each node's outgoing half edges by the direction they leave in (a point just along each).
    void orderAroundNodes() {
        m_around.assign(m_nodes.size(), {});
        m_position.assign(m_edges.size() * 2, 0);
        std::vector<double> angles(m_edges.size() * 2, 0);
        for (size_t e = 0; e < m_edges.size(); ++e) {
            const Edge &edge = m_edges[e];
            if (!edge.alive)
                continue;
            const Segment &s = m_segments[size_t(edge.segment)];
            // The direction is taken close to the node, not towards the other end: an arc and its
            // chord would otherwise leave at the same angle and their order would be arbitrary.
            const double step = (edge.t1 - edge.t0) * 1e-4;
            const QPointF start = s.at(edge.t0), end = s.at(edge.t1);
            const QPointF out0 = s.at(edge.t0 + step) - start, out1 = s.at(edge.t1 - step) - end;
            angles[2 * e] = std::atan2(out0.y(), out0.x());
            angles[2 * e + 1] = std::atan2(out1.y(), out1.x());
            m_around[size_t(edge.n0)].push_back(int(2 * e));
            m_around[size_t(edge.n1)].push_back(int(2 * e + 1));
        }
        for (auto &halves : m_around) {
            // Ascending angles run counter-clockwise. The position kept for each half lets next()
            // find its neighbour without a search.
            std::sort(halves.begin(), halves.end(), [&](int a, int b) { return angles[size_t(a)] < angles[size_t(b)]; });
            for (size_t k = 0; k < halves.size(); ++k)
                m_position[size_t(halves[k])] = int(k);
        }
    }

    int head(int half) const {
        const Edge &e = m_edges[size_t(half / 2)];
        return half % 2 == 0 ? e.n1 : e.n0;
    }

    // With the face on the left: at the edge's end, the next edge clockwise from the way back.
    int next(int half) const {
        const int twin = half ^ 1;
        const auto &halves = m_around[size_t(head(half))];
        const int n = int(halves.size());
        // The twin leaves from the node where this half arrives, so it is in the same list. Adding
        // n keeps the index from going negative: from position 0 of 4, the step leads to 3.
        return halves[size_t((m_position[size_t(twin)] - 1 + n) % n)];
    }

    // Follows next() from each live half edge not yet visited until it returns, so each live half
    // lands in one face. A connected part yields its inner regions counter-clockwise and its
    // outside clockwise.
    void walkFaces() {
        std::vector<char> visited(m_edges.size() * 2, 0);
        for (size_t start = 0; start < visited.size(); ++start) {
            if (visited[start] || !m_edges[start / 2].alive)
                continue;
            Face face;
            int h = int(start);
            for (size_t guard = 0; guard <= visited.size() && !visited[size_t(h)]; ++guard) {
                visited[size_t(h)] = 1;
                face.halves.push_back(h);
                h = next(h);
            }
            if (h != int(start))
                continue; // not closed: cannot happen in a graph without dangling edges
            outline(face);
            m_faces.push_back(std::move(face));
        }
    }

    void outline(Face &face) const {
        for (int h : face.halves) {
            const Edge &e = m_edges[size_t(h / 2)];
            const Segment &s = m_segments[size_t(e.segment)];
            const bool forward = h % 2 == 0;
            const double from = forward ? e.t0 : e.t1, to = forward ? e.t1 : e.t0;
            // Half a circle becomes 48 chords, and even the shortest arc gets one.
            const int steps = s.arc ? std::max(1, int(std::ceil(std::abs(s.sweep * (to - from)) / kTwoPi * kChordsPerTurn))) : 1;
            // The end point is left out because the following half edge starts there.
            for (int k = 0; k < steps; ++k)
                face.polygon.append(s.at(from + (to - from) * k / steps));
        }
        // The shoelace sum. A link walked there and back adds nothing to it, as the two directions
        // cancel.
        double twice = 0;
        for (int i = 0, n = face.polygon.size(); i < n; ++i)
            twice += cross(face.polygon[i], face.polygon[(i + 1) % n]);
        face.area = twice / 2;
        face.box = QPolygonF(face.polygon).boundingRect();
    }

    std::vector<Segment> m_segments;
    double m_tolerance, m_cell;
    std::vector<std::vector<double>> m_cuts;
    std::vector<QPointF> m_nodes;
    std::unordered_map<long long, std::vector<int>> m_grid;
    std::vector<Edge> m_edges;
    std::vector<std::vector<int>> m_around;
    std::vector<int> m_position;
    std::vector<Face> m_faces;
};

// An entity whose layer is not found counts as visible.
bool visibleOn(const Document &doc, const Entity &e) {
    const Layer *layer = doc.layerByName(e.props->layer);
    return !layer || (layer->on && !layer->frozen);
}

// Which of the loops (by their outlines) to keep as islands for the style: all, or only those no
// other island holds.
std::vector<bool> islandsKept(const std::vector<QVector<QPointF>> &outlines, const std::vector<double> &areas,
                              int style) {
    // Style 2 drops all islands; styles other than 1 and 2 keep them all.
    std::vector<bool> keep(outlines.size(), style != 2);
    if (style != 1)
        return keep;
    // One point stands for the whole island, as separate parts do not cross. Comparing areas first
    // settles which of two may hold the other and saves the costlier containment test.
    for (size_t i = 0; i < outlines.size(); ++i)
        for (size_t j = 0; j < outlines.size() && keep[i]; ++j)
            if (i != j && std::abs(areas[j]) > std::abs(areas[i]) && !outlines[i].isEmpty() &&
                outlineContains(outlines[j], outlines[i].first()))
                keep[i] = false;
    return keep;
}

// Loop flags: external, polyline, derived from a picked point.
constexpr int kExternal = 1, kPolyline = 2, kDerived = 4;

// The region around the point among these curves; `closedInside` tells whether it lies within `box`,
// so that no curve outside could change it.
HatchBoundary regionAround(std::vector<Segment> segments, double tolerance, const QPointF &point, int style,
                           const QRectF &box, bool *closedInside) {
    HatchBoundary result;
    *closedInside = false;
    Arrangement graph(std::move(segments), tolerance);
    if (!graph.build()) {
        result.error = QStringLiteral("边界附近的对象过多，请用“选择对象”指定边界。");
        return result;
    }
    const auto &faces = graph.faces();
    const Arrangement::Face *outer = nullptr;
    // Several outlines can hold the point when shapes are nested, for instance a circle inside a
    // square. The smallest is the region directly around it. Faces no larger than the tolerance
    // squared are slivers and are passed over, as are the clockwise outsides.
    for (const auto &face : faces) {
        if (face.area > tolerance * tolerance && face.box.contains(point) && outlineContains(face.polygon, point) &&
            (!outer || face.area < outer->area))
            outer = &face;
    }
    if (!outer) {
        result.error = QStringLiteral("未找到有效的图案填充边界。");
        return result;
    }
    *closedInside = box.adjusted(tolerance, tolerance, -tolerance, -tolerance).contains(outer->box);
    // The outer face's own edges are noted because the outside of the part it belongs to may run
    // along the same edges, backwards, and must not be taken for an island.
    std::unordered_set<int> outerEdges;
    for (int h : outer->halves)
        outerEdges.insert(graph.edgeOf(h));
    std::vector<const Arrangement::Face *> islands;
    std::vector<QVector<QPointF>> outlines;
    std::vector<double> areas;
    for (const auto &face : faces) {
        // Islands are the clockwise outsides of other connected parts, so shapes that touch each
        // other count as one island. The box test is a cheap first filter.
        if (face.area >= -tolerance * tolerance || face.polygon.isEmpty() || !outer->box.contains(face.box))
            continue;
        if (std::any_of(face.halves.begin(), face.halves.end(), [&](int h) { return outerEdges.count(graph.edgeOf(h)); }))
            continue;
        // A part can lie in the outline's box and still be outside it, for example in the notch of
        // an L shape.
        if (!outlineContains(outer->polygon, face.polygon.first()))
            continue;
        islands.push_back(&face);
        outlines.push_back(face.polygon);
        areas.push_back(face.area);
    }
    // The outline is the first loop and the only one flagged as external.
    result.loops.append(graph.loopOf(*outer, kExternal | kPolyline | kDerived));
    result.outline = outer->polygon;
    const std::vector<bool> keep = islandsKept(outlines, areas, style);
    for (size_t i = 0; i < islands.size(); ++i)
        if (keep[i])
            result.loops.append(graph.loopOf(*islands[i], kPolyline | kDerived));
    return result;
}

} // namespace

// Counts how often a ray from p towards greater x crosses the outline, the closing edge included;
// an odd count means inside. An edge counts when just one of its ends is above p, so a corner
// shared by two edges is not counted twice, and a level edge is skipped before it could divide by
// zero. An empty outline holds nothing.
bool outlineContains(const QVector<QPointF> &outline, const QPointF &p) {
    bool inside = false;
    for (int i = 0, n = outline.size(), j = n - 1; i < n; j = i++) {
        const QPointF &a = outline[i], &b = outline[j];
        if ((a.y() > p.y()) != (b.y() > p.y()) && p.x() < (b.x() - a.x()) * (p.y() - a.y()) / (b.y() - a.y()) + a.x())
            inside = !inside;
    }
    return inside;
}

HatchBoundary boundaryAround(const Document &doc, ObjectId owner, const QPointF &point, int islandStyle) {
    HatchBoundary none;
    none.error = QStringLiteral("未找到有效的图案填充边界。");
    const Extents all = doc.extents(owner);
    if (!all.valid || point.x() < all.minX || point.x() > all.maxX || point.y() < all.minY || point.y() > all.maxY)
        return none;
    // Coordinates count as well as the extents, since rounding errors grow with distance from the
    // origin. A drawing 100 wide lying at 1,000,000 gets a tolerance of 0.1. The 1.0 keeps the
    // tolerance above zero for tiny drawings.
    const double size = std::max({all.width(), all.height(), std::abs(all.minX), std::abs(all.maxX),
                                  std::abs(all.minY), std::abs(all.maxY), 1.0});
    const double tolerance = size * 1e-9 * 100;
    const QRectF whole(QPointF(all.minX, all.minY), QPointF(all.maxX, all.maxY));
    // Near curves first: a region that closes well inside the searched box is the region.
    for (double half = std::max(all.width(), all.height()) / 64;; half *= 4) {
        // For a drawing 640 wide the first box reaches 10 to each side of the point, then 40, then
        // 160, so a small room in a large plan is found from few curves.
        const QRectF box(point.x() - half, point.y() - half, 2 * half, 2 * half);
        const bool everything = box.contains(whole);
        SegmentList segments(tolerance);
        for (ObjectId id : doc.entitiesCrossing(owner, box)) {
            const Entity *e = doc.entity(id);
            if (e && visibleOn(doc, *e))
                segments.add(*e);
            if (segments.segments().size() > kMaxPieces) {
                none.error = QStringLiteral("边界附近的对象过多，请用“选择对象”指定边界。");
                return none;
            }
        }
        // A region that reaches the edge of the box may be divided or closed by curves not fetched
        // yet. It is discarded, as is a failed search, and the wider box is tried; once the box
        // holds everything, the result is final, error included.
        bool closedInside = false;
        HatchBoundary found =
            regionAround(std::move(segments.segments()), tolerance, point, islandStyle, box, &closedInside);
        if (everything || closedInside)
            return found;
    }
}

// Takes each closed object as a loop of its own, in the order of the ids. Ids without an entity
// are skipped and not counted as refused.
HatchBoundary boundaryOfObjects(const Document &doc, const QVector<ObjectId> &ids, int islandStyle, int *refused) {
    HatchBoundary result;
    int notClosed = 0;
    std::vector<HatchLoop> loops;
    std::vector<QVector<QPointF>> outlines;
    std::vector<double> areas;
    for (ObjectId id : ids) {
        const Entity *e = doc.entity(id);
        if (!e)
            continue;
        const Extents box = doc.entityExtents(id);
        // A thousandth of the object's size, with a small addition so that it is never zero.
        const double chord = std::max(box.width(), box.height()) * 1e-3 + 1e-9;
        HatchLoop loop;
        loop.flags = kPolyline;
        if (const auto *c = e->as<CircleGeom>()) {
            // Two opposite points with a bulge of 1 are two counter-clockwise half turns, so the
            // circle stays exact.
            loop.vertices = {PolylineVertex{c->center + QPointF(c->radius, 0), 1},
                             PolylineVertex{c->center - QPointF(c->radius, 0), 1}};
        } else if (const auto *pl = e->as<PolylineGeom>();
                   pl && pl->vertices.size() >= 2 &&
                   (pl->closed || pl->vertices.first().point == pl->vertices.last().point)) {
            loop.vertices = pl->vertices;
            // An open polyline counts as closed when it ends where it began. Its last vertex then
            // repeats the first and goes, since the loop closes itself.
            if (!pl->closed)
                loop.vertices.removeLast();
            loop.vertices.dropExtras(); // a boundary has neither widths nor extended data
        } else if (const auto *el = e->as<EllipseGeom>();
                   el && std::abs(normalizedSweep(el->endParam - el->startParam, kTwoPi) - kTwoPi) < 1e-9) {
            QVector<QPointF> pts;
            appendEllipse(pts, *el, chord);
            // The last point of the full turn is the first again, so it is left out.
            for (int i = 0; i + 1 < pts.size(); ++i)
                loop.vertices.append(PolylineVertex{pts[i], 0});
        } else if (const auto *sp = e->as<SplineGeom>(); sp && (sp->flags & 1)) {
            const QVector<QPointF> pts = splinePoints(*sp, chord);
            for (int i = 0; i + 1 < pts.size(); ++i)
                loop.vertices.append(PolylineVertex{pts[i], 0});
        } else {
            ++notClosed;
            continue;
        }
        if (loop.vertices.size() < 2)
            continue;
        QVector<QPointF> outline = polylinePoints(loop.vertices, true, chord);
        double twice = 0;
        for (int i = 0, n = outline.size(); i + 1 < n; ++i)
            twice += cross(outline[i], outline[i + 1]);
        // Loops that enclose nothing, such as a line drawn there and back, are dropped without
        // being counted as refused.
        if (std::abs(twice) <= 1e-18)
            continue;
        loops.push_back(loop);
        outlines.push_back(outline);
        areas.push_back(twice / 2);
    }
    // Set before the empty case returns, so the caller learns the count on failure too.
    if (refused)
        *refused = notClosed;
    if (loops.empty()) {
        result.error = QStringLiteral("未选择闭合的对象。");
        return result;
    }
    // The outermost loops bound the hatch; loops inside them are islands, taken by the style.
    std::vector<int> depth(loops.size(), 0);
    // Counts the larger loops that hold each loop's first point: three nested circles get 0, 1 and
    // 2. Loops of equal area never hold each other, so an object selected twice does not become
    // its own island.
    for (size_t i = 0; i < loops.size(); ++i)
        for (size_t j = 0; j < loops.size(); ++j)
            if (i != j && std::abs(areas[j]) > std::abs(areas[i]) && outlineContains(outlines[j], outlines[i].first()))
                ++depth[i];
    size_t first = loops.size();
    for (size_t i = 0; i < loops.size(); ++i) {
        // Of three nested circles, style 0 takes all, style 1 the outer two, and other styles only
        // the outermost.
        const bool take = depth[i] == 0 || islandStyle == 0 || (islandStyle == 1 && depth[i] == 1);
        if (!take)
            continue;
        HatchLoop loop = loops[i];
        if (depth[i] == 0)
            loop.flags |= kExternal;
        // Until a loop is taken, first holds loops.size() to mean none. The outline is that of the
        // first loop taken in the order of the ids.
        if (first == loops.size()) {
            first = i;
            result.outline = outlines[i];
        }
        result.loops.append(loop);
    }
    return result;
}

} // namespace cad
