/*
 * Finds snap points on drawing entities and nudges points onto a grid, an axis or an angle step.
 * findSnap gathers the entities near the cursor, drops those on hidden layers, collects their own
 * snap points and their mutual crossings, then keeps the best candidate. Lines, circles, arcs and
 * polylines are first broken into segments and arcs, so three pairwise routines cover the
 * crossings between them. The grid, ortho and polar helpers are independent of that search.
 * Nothing here keeps state between calls.
 */
#include "objectsnap.h"

#include "curves.h"
#include "drawgeometry.h"
#include "layer.h"

#include <QtMath>
#include <cmath>

namespace objectsnap {

namespace {

// A piece of an entity's path: a segment, or an arc (a circle is an arc of 360 degrees).
struct Piece {
    // Tells which fields count: a and b when false, the centre, radius and angles when true.
    bool isArc = false;
    QPointF a, b;   // segment ends
    QPointF center; // arc
    double radius = 0;
    double start = 0, end = 360; // degrees, counter-clockwise
};

Piece segment(const QPointF &a, const QPointF &b) {
    Piece p;
    p.a = a;
    p.b = b;
    return p;
}

// Angles are measured from the arc's start, so an arc through 0 degrees needs no special case. For
// 350 to 10 the sweep is 20: angle 5 lies 15 past the start and is on the arc, angle 30 lies 40
// past it and is not.
bool angleOnArc(double angle, const Piece &arc) {
    // Tested before normalising, which would turn a sweep of 360 into 0.
    if (arc.end - arc.start >= 360 - 1e-9)
        return true;
    auto norm = [](double a) {
        a = std::fmod(a, 360);
        return a < 0 ? a + 360 : a;
    };
    const double sweep = norm(arc.end - arc.start);
    return norm(angle - arc.start) <= sweep + 1e-9;
}

// Entities of other kinds, ellipses among them, give an empty list and so never take part in
// intersections.
QVector<Piece> piecesOf(const cad::Entity &e) {
    QVector<Piece> out;
    if (const auto *l = e.as<cad::LineGeom>()) {
        out.append(segment(l->start, l->end));
    } else if (const auto *c = e.as<cad::CircleGeom>()) {
        Piece p;
        p.isArc = true;
        p.center = c->center;
        p.radius = c->radius;
        out.append(p);
    } else if (const auto *a = e.as<cad::ArcGeom>()) {
        Piece p;
        p.isArc = true;
        p.center = a->center;
        p.radius = a->radius;
        p.start = a->startAngle;
        p.end = a->endAngle;
        out.append(p);
    } else if (const auto *pl = e.as<cad::PolylineGeom>()) {
        const int n = pl->vertices.size();
        // A closed polyline has one more piece, from the last vertex back to the first; the modulo
        // below makes that wrap.
        const int segments = pl->closed ? n : n - 1;
        for (int i = 0; i < segments; ++i) {
            const cad::PolylineVertex &v0 = pl->vertices[i];
            const cad::PolylineVertex &v1 = pl->vertices[(i + 1) % n];
            Piece p;
            // When the bulge gives no arc, p is replaced as a whole, so no arc values linger in a
            // segment.
            if (cad::bulgeArc(v0.point, v1.point, v0.bulge, &p.center, &p.radius, &p.start, &p.end))
                p.isArc = true;
            else
                p = segment(v0.point, v1.point);
            out.append(p);
        }
    }
    return out;
}

QPointF arcPoint(const Piece &arc, double degrees) {
    return drawgeometry::polar(arc.center, arc.radius, degrees);
}

// Solves p.a + r*t = q.a + s*u by cross products. For (0,0)-(4,0) and (1,-1)-(1,1), denom is 8, t
// is 0.25 and u is 0.5, giving (1,0).
void lineLine(const Piece &p, const Piece &q, QVector<QPointF> &out) {
    const QPointF r = p.b - p.a, s = q.b - q.a;
    const double denom = r.x() * s.y() - r.y() * s.x();
    // Parallel segments give no point, even when they overlap.
    if (std::abs(denom) < 1e-12)
        return;
    const QPointF qp = q.a - p.a;
    const double t = (qp.x() * s.y() - qp.y() * s.x()) / denom;
    const double u = (qp.x() * r.y() - qp.y() * r.x()) / denom;
    // The tolerance is a fraction of each segment's length, so segments that just touch at an end
    // still meet.
    const double eps = 1e-9;
    if (t >= -eps && t <= 1 + eps && u >= -eps && u <= 1 + eps)
        out.append(p.a + r * t);
}

// Puts the line's parametric form into the circle's equation and solves for t. A line
// (-10,0)-(10,0) and radius 5 about the origin give t = 0.25 and 0.75, hence x = -5 and 5.
void lineArc(const Piece &line, const Piece &arc, QVector<QPointF> &out) {
    const QPointF d = line.b - line.a, f = line.a - arc.center;
    const double a = QPointF::dotProduct(d, d);
    // A segment without length would divide by zero below.
    if (a == 0)
        return;
    const double b = 2 * QPointF::dotProduct(f, d);
    const double c = QPointF::dotProduct(f, f) - arc.radius * arc.radius;
    const double disc = b * b - 4 * a * c;
    if (disc < 0)
        return;
    const double root = std::sqrt(disc);
    for (double t : {(-b - root) / (2 * a), (-b + root) / (2 * a)}) {
        if (t < -1e-9 || t > 1 + 1e-9)
            continue;
        const QPointF p = line.a + d * t;
        if (angleOnArc(drawgeometry::angleOf(arc.center, p), arc))
            out.append(p);
        // A tangent line has two equal roots; stop so the point is not added twice.
        if (disc == 0)
            break;
    }
}

void arcArc(const Piece &p, const Piece &q, QVector<QPointF> &out) {
    const double d = drawgeometry::distance(p.center, q.center);
    // Concentric, too distant or nested circles give nothing; d == 0 would also divide by zero.
    if (d == 0 || d > p.radius + q.radius || d < std::abs(p.radius - q.radius))
        return;
    // Signed distance from p's centre to the chord through both crossings; h is half that chord.
    // Radii 5 and 5 with centres 6 apart give a = 3 and h = 4.
    const double a = (p.radius * p.radius - q.radius * q.radius + d * d) / (2 * d);
    // Near tangency rounding can push the difference just below zero, which would make the root
    // NaN.
    const double h = std::sqrt(std::max(0.0, p.radius * p.radius - a * a));
    const QPointF unit = (q.center - p.center) / d;
    const QPointF mid = p.center + unit * a;
    const QPointF normal(-unit.y(), unit.x());
    for (const QPointF &point : {mid + normal * h, mid - normal * h}) {
        if (angleOnArc(drawgeometry::angleOf(p.center, point), p) &&
            angleOnArc(drawgeometry::angleOf(q.center, point), q))
            out.append(point);
        if (h == 0)
            break;
    }
}

void addArcPoints(const Piece &arc, int osmode, bool full, QVector<Candidate> &out) {
    if (osmode & Center)
        out.append({arc.center, Center});
    if (osmode & Quadrant) {
        for (double a : {0.0, 90.0, 180.0, 270.0}) {
            if (full || angleOnArc(a, arc))
                out.append({arcPoint(arc, a), Quadrant});
        }
    }
    // A full circle has no ends or middle.
    if (full)
        return;
    if (osmode & Endpoint) {
        out.append({arcPoint(arc, arc.start), Endpoint});
        out.append({arcPoint(arc, arc.end), Endpoint});
    }
    if (osmode & Midpoint) {
        // fmod keeps the sign, so an arc from 350 to 10 gives -340, corrected to 20, and its
        // midpoint falls at 360 degrees.
        double sweep = std::fmod(arc.end - arc.start, 360);
        if (sweep <= 0)
            sweep += 360;
        out.append({arcPoint(arc, arc.start + sweep / 2), Midpoint});
    }
}

bool visibleLayer(const cad::Document &doc, const cad::Entity &e) {
    const cad::Layer *layer = doc.layerByName(e.props->layer);
    // An entity whose layer is not found counts as visible.
    return !layer || (layer->on && !layer->frozen);
}

} // namespace

QVector<Candidate> snapPointsOf(const cad::Entity &e, int osmode) {
    QVector<Candidate> out;
    if (const auto *l = e.as<cad::LineGeom>()) {
        if (osmode & Endpoint)
            out << Candidate{l->start, Endpoint} << Candidate{l->end, Endpoint};
        if (osmode & Midpoint)
            out << Candidate{(l->start + l->end) / 2, Midpoint};
    } else if (e.as<cad::CircleGeom>() || e.as<cad::ArcGeom>()) {
        addArcPoints(piecesOf(e).first(), osmode, e.as<cad::CircleGeom>() != nullptr, out);
    } else if (const auto *pl = e.as<cad::PolylineGeom>()) {
        if (osmode & Endpoint) {
            // Taken from the vertices, not the pieces, so a vertex shared by two pieces is added
            // once.
            for (const cad::PolylineVertex &v : pl->vertices)
                out.append({v.point, Endpoint});
        }
        for (const Piece &piece : piecesOf(e)) {
            if (piece.isArc) {
                // Endpoints are masked out because the vertices already gave them; quadrants are
                // not offered on polyline arcs.
                addArcPoints(piece, osmode & (Midpoint | Center), false, out);
            } else if (osmode & Midpoint) {
                out.append({(piece.a + piece.b) / 2, Midpoint});
            }
        }
    } else if (const auto *el = e.as<cad::EllipseGeom>()) {
        if (osmode & Center)
            out.append({el->center, Center});
        if (osmode & Quadrant) {
            // The major axis turned by 90 degrees and scaled: (4,0) with ratio 0.5 gives (0,2).
            const QPointF minor = QPointF(-el->majorAxis.y(), el->majorAxis.x()) * el->ratio;
            out << Candidate{el->center + el->majorAxis, Quadrant}
                << Candidate{el->center - el->majorAxis, Quadrant} << Candidate{el->center + minor, Quadrant}
                << Candidate{el->center - minor, Quadrant};
        }
    } else if (const auto *p = e.as<cad::PointGeom>()) {
        if (osmode & Node)
            out.append({p->position, Node});
    }
    return out;
}

QVector<QPointF> intersections(const cad::Entity &a, const cad::Entity &b) {
    QVector<QPointF> out;
    const QVector<Piece> pa = piecesOf(a), pb = piecesOf(b);
    for (const Piece &p : pa) {
        for (const Piece &q : pb) {
            if (!p.isArc && !q.isArc)
                lineLine(p, q, out);
            else if (!p.isArc)
                lineArc(p, q, out);
            else if (!q.isArc)
                lineArc(q, p, out);
            else
                arcArc(p, q, out);
        }
    }
    return out;
}

bool findSnap(const cad::Document &doc, cad::ObjectId owner, const QPointF &cursor, double aperture,
              int osmode, Candidate *found) {
    // Written as a negation so that a NaN aperture is refused too.
    if (osmode <= 0 || !(aperture > 0))
        return false;
    QVector<const cad::Entity *> near;
    // The search radius reaches the corners of the square aperture, which lie farther out than its
    // sides.
    for (cad::ObjectId id : doc.entitiesNear(owner, cursor, aperture * M_SQRT2)) {
        const cad::Entity *e = doc.entity(id);
        if (e && visibleLayer(doc, *e))
            near.append(e);
    }
    QVector<Candidate> candidates;
    for (const cad::Entity *e : near)
        candidates += snapPointsOf(*e, osmode);
    if (osmode & Intersection) {
        const int limit = std::min<int>(near.size(), 16); // the nearest few are enough under a cursor
        for (int i = 0; i < limit; ++i) {
            for (int j = i + 1; j < limit; ++j) {
                for (const QPointF &p : intersections(*near[i], *near[j]))
                    candidates.append({p, Intersection});
            }
        }
    }
    bool any = false;
    double best = 0;
    for (const Candidate &c : candidates) {
        const QPointF d = c.point - cursor;
        // A centre is taken from its curve under the cursor, wherever it lies; any point in reach
        // comes first.
        const bool inReach = std::abs(d.x()) <= aperture && std::abs(d.y()) <= aperture;
        if (!inReach && c.mode != Center)
            continue;
        // A centre out of reach ranks behind every point in reach: with aperture 10 the farthest
        // corner is about 14.1 away, the centre counts as 20.
        const double distance = inReach ? std::hypot(d.x(), d.y()) : 2 * aperture;
        // On a tie the earlier candidate stays, so an entity's own point wins over an intersection
        // at the same place.
        if (!any || distance < best) {
            any = true;
            best = distance;
            *found = c;
        }
    }
    return any;
}

QPointF toGrid(const QPointF &point, double spacing) {
    if (!(spacing > 0))
        return point;
    return QPointF(std::round(point.x() / spacing) * spacing, std::round(point.y() / spacing) * spacing);
}

QPointF toOrtho(const QPointF &base, const QPointF &point) {
    const QPointF d = point - base;
    // The larger offset decides, a tie going to horizontal: from (0,0), the point (5,3) becomes
    // (5,0).
    return std::abs(d.x()) >= std::abs(d.y()) ? QPointF(point.x(), base.y()) : QPointF(base.x(), point.y());
}

QPointF toPolar(const QPointF &base, const QPointF &point, double stepDegrees, double captureDegrees) {
    const double length = drawgeometry::distance(base, point);
    // A point on the base has no direction to turn.
    if (!(stepDegrees > 0) || length == 0)
        return point;
    const double angle = drawgeometry::angleOf(base, point);
    // With a step of 45 and a capture of 5, 43 degrees becomes 45 while 38 is left alone.
    const double snapped = std::round(angle / stepDegrees) * stepDegrees;
    if (std::abs(angle - snapped) > captureDegrees)
        return point;
    // The distance from the base is kept; only the direction changes.
    return drawgeometry::polar(base, length, snapped);
}

} // namespace objectsnap
