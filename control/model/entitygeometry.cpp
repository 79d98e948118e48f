/*
 * Works out where an entity lies in the drawing: its bounding box, its distance from a point and
 * whether it meets a rectangle. The recursive walker outlines() turns an entity and what it refers
 * to into point lists with a filled flag, and the distance and rectangle queries pass it a
 * callback that tests each list. Both queries compute the box first, because its size sets the
 * sampling tolerance. Boxes of lines, arcs, ellipses and polyline middle lines come from formulas
 * rather than samples, and an insert's box comes from its frame and visible attributes. Each query
 * makes its own BlockPath, which travels through the recursion and must be left again after each
 * block that was expanded.
 */
#include "entitygeometry.h"

#include "curves.h"
#include "dimensionpicture.h"
#include "document.h"
#include "polylinewidth.h"
#include "textlayout.h"

#include <QtMath>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace cad {

namespace {

using OutlineFn = std::function<void(const QVector<QPointF> &points, bool filled)>;

// The first corner is repeated at the end because the callbacks test only consecutive pairs of
// points; without it the fourth side would be missed.
QVector<QPointF> boxPoints(const std::array<QPointF, 4> &b) {
    return {b[0], b[1], b[2], b[3], b[0]};
}

void addArcExtents(Extents &e, const QPointF &c, double r, double a0, double a1) {
    const double sweep = normalizedSweep(a1 - a0, 360); // as appendArc draws it
    a0 = std::fmod(a0, 360.0); // the quadrants below are counted from a start within one turn
    if (a0 < 0)
        a0 += 360;
    // Both ends always count; between them the box can only grow where the arc crosses an axis
    // direction. For a start of 330 and a sweep of 60, the loop below begins at 360, adds the
    // point at centre + (r, 0), and stops at 450, which is past the end at 390.
    e.add(c + QPointF(r * std::cos(qDegreesToRadians(a0)), r * std::sin(qDegreesToRadians(a0))));
    e.add(c +
          QPointF(r * std::cos(qDegreesToRadians(a0 + sweep)), r * std::sin(qDegreesToRadians(a0 + sweep))));
    // Quadrant points within the sweep.
    double first = std::ceil(a0 / 90.0) * 90.0;
    for (double a = first; a < a0 + sweep; a += 90.0) {
        // Rounding before the conversion to int keeps a value such as 2.9999 from being cut to the
        // wrong quadrant. Angles past one turn wrap, so 450 gives 5 and then index 1, the point
        // straight above the centre in Y.
        const int q = ((int(std::lround(a / 90.0)) % 4) + 4) % 4;
        static const QPointF dirs[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        e.add(c + dirs[q] * r);
    }
}

void addPolylineExtents(Extents &e, const PolylineVertices &v, bool closed);

// The box of an ellipse or elliptical arc, exactly: x and y are each a cosine of the parameter, whose
// extremes lie at known parameters; those within the sweep count with the two ends.
void addEllipseExtents(Extents &e, const EllipseGeom &g) {
    const double mx = g.majorAxis.x(), my = g.majorAxis.y(), r = g.ratio;
    // x(t) = cx + mx cos t - r my sin t,  y(t) = cy + my cos t + r mx sin t
    auto at = [&](double t) {
        const double c = std::cos(t), s = std::sin(t);
        return QPointF(g.center.x() + mx * c - r * my * s, g.center.y() + my * c + r * mx * s);
    };
    const double sweep = normalizedSweep(g.endParam - g.startParam, 2 * M_PI, 1e-12); // as appendEllipse

    e.add(at(g.startParam));
    e.add(at(g.startParam + sweep));
    // These are the zeros of the derivatives of x(t) and y(t); each has a twin half a turn away,
    // which the inner loop adds. With a major axis of (2, 0) and ratio 0.5, x peaks at 0 and pi
    // and y at pi/2 and 3 pi/2, so a full ellipse gets a box 4 wide and 2 high.
    const double extremes[2] = {std::atan2(-r * my, mx), std::atan2(r * mx, my)};
    for (const double base : extremes) {
        for (const double t0 : {base, base + M_PI}) {
            // The parameter is measured from the start and wrapped into one turn, so that it can
            // be compared with the sweep even when the arc runs through zero.
            double t = std::fmod(t0 - g.startParam, 2 * M_PI);
            if (t < 0)
                t += 2 * M_PI;
            if (t <= sweep)
                e.add(at(g.startParam + t));
        }
    }
}

// The box of a hatch boundary loop: lines and arcs exactly, splines from their samples.
void addHatchLoopExtents(Extents &e, const HatchLoop &loop) {
    if (loop.isPolyline()) {
        addPolylineExtents(e, loop.vertices, true);
        return;
    }
    for (const HatchEdge &edge : loop.edges) {
        // A clockwise edge keeps its angles as stored: the span runs between the mirrored angles.
        const double start = edge.counterClockwise ? edge.startAngle : 360 - edge.endAngle;
        // A clockwise edge stored as 30 to 90 thus spans 270 to 330. The two ends swap as well as
        // mirror, so the span still runs upwards, as the arc and ellipse helpers expect.
        const double end = edge.counterClockwise ? edge.endAngle : 360 - edge.startAngle;
        switch (edge.type) {
        case HatchEdge::Line:
            e.add(edge.start);
            e.add(edge.end);
            break;
        case HatchEdge::Arc:
            addArcExtents(e, edge.center, edge.radius, start, end);
            break;
        case HatchEdge::EllipseArc: {
            EllipseGeom g;
            g.center = edge.center;
            g.majorAxis = edge.majorAxis;
            g.ratio = edge.ratio;
            // Edge angles are in degrees, while EllipseGeom holds its parameters in radians.
            g.startParam = start * M_PI / 180;
            g.endParam = end * M_PI / 180;
            addEllipseExtents(e, g);
            break;
        }
        case HatchEdge::Spline: {
            Extents rough; // the control points hold the curve: its size sets the sampling
            for (const QPointF &p : edge.spline.controlPoints)
                rough.add(p);
            for (const QPointF &p : edge.spline.fitPoints)
                rough.add(p);
            for (const QPointF &p : splinePoints(edge.spline, std::max(rough.width(), rough.height()) * 1e-4))
                e.add(p);
            break;
        }
        }
    }
}

// The vertices alone bound the straight segments. A bulged one can swing outside its chord, so its
// arc is added too: a bulge of 1 over a chord of length 2 is a half circle that reaches 1 beyond
// it. The bulge of the last vertex matters only when the polyline is closed.
void addPolylineExtents(Extents &e, const PolylineVertices &v, bool closed) {
    for (const PolylineVertex &p : v)
        e.add(p.point);
    const int segments = closed ? v.size() : v.size() - 1;
    for (int i = 0; i < segments; ++i) {
        if (v[i].bulge == 0)
            continue;
        QPointF c;
        double r, a0, a1;
        if (bulgeArc(v[i].point, v[(i + 1) % v.size()].point, v[i].bulge, &c, &r, &a0, &a1))
            addArcExtents(e, c, r, a0, a1);
    }
}

// The larger side serves as the entity's size when a sampling tolerance is derived, so a flat
// shape such as a horizontal line still gets a useful one.
double sizeOf(const Extents &e) {
    return std::max(e.width(), e.height());
}

// Calls fn with the entity's outlines in world coordinates (after `t`), sampled within `tol`.
// A reference the path refuses to expand gives its frame.
void outlines(const Entity &entity, const Document &doc, const QTransform &t, double tol, BlockPath &path,
              const OutlineFn &fn) {
    // The points are taken by value because they are mapped in place. The branches below therefore
    // report in the entity's own coordinates and leave the transform to this lambda; recursive
    // calls pass the transform on instead.
    auto report = [&](QVector<QPointF> pts, bool filled) {
        if (!t.isIdentity())
            for (QPointF &p : pts)
                p = t.map(p);
        fn(pts, filled);
    };
    visitGeom(
        [&](const auto &g) {
            using G = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<G, LineGeom>) {
                report({g.start, g.end}, false);
            } else if constexpr (std::is_same_v<G, CircleGeom>) {
                QVector<QPointF> pts;
                appendArc(pts, g.center, g.radius, 0, 360, tol);
                report(pts, false);
            } else if constexpr (std::is_same_v<G, ArcGeom>) {
                QVector<QPointF> pts;
                appendArc(pts, g.center, g.radius, g.startAngle, g.endAngle, tol);
                report(pts, false);
            } else if constexpr (std::is_same_v<G, EllipseGeom>) {
                QVector<QPointF> pts;
                appendEllipse(pts, g, tol);
                report(pts, false);
            } else if constexpr (std::is_same_v<G, PolylineGeom>) {
                // The middle line is reported even when there is width; the areas come on top as
                // filled shapes, each closed by repeating its first point.
                report(polylinePoints(g, tol), false);
                if (hasWidth(g))
                    for (const QPolygonF &area : widePolyline(g, 0, tol).areas)
                        report(QVector<QPointF>(area) << area.first(), true);
            } else if constexpr (std::is_same_v<G, PointGeom>) {
                report({g.position}, false);
            } else if constexpr (std::is_same_v<G, TextGeom>) {
                report(boxPoints(textBox(g)), true);
            } else if constexpr (std::is_same_v<G, MTextGeom>) {
                report(boxPoints(mtextBox(g)), true);
            } else if constexpr (std::is_same_v<G, SplineGeom>) {
                report(splinePoints(g, tol), false);
            } else if constexpr (std::is_same_v<G, AttributeGeom>) {
                report(boxPoints(textBox(g.text)), true);
            } else if constexpr (std::is_same_v<G, InsertGeom>) {
                ObjectId blockId = kNoObject;
                // Only the Expand result is paired with path.leave() below. A missing block adds
                // no outline of its own, and any other result stands for a refusal and gives the
                // frame. The attributes after this are reported in each of these cases.
                const Expansion expansion = path.enter(entity, doc, &blockId);
                if (expansion == Expansion::Expand) {
                    const Block *block = doc.block(blockId);
                    for (int c = 0; c < std::max(1, g.columns); ++c) {
                        for (int r = 0; r < std::max(1, g.rows); ++r) {
                            // QTransform applies the left factor first: a point goes from block
                            // coordinates through this cell's placement, then through the
                            // transform of whatever encloses the insert. Swapping the factors
                            // would misplace nested inserts.
                            const QTransform it = insertTransform(g, block->basePoint, c, r) * t;
                            doc.forEachEntity(blockId, [&](ObjectId, const Entity &sub) {
                                if (sub.type() != EntityType::AttributeDefinition)
                                    outlines(sub, doc, it, tol, path, fn);
                            });
                        }
                    }
                    path.leave();
                } else if (expansion != Expansion::NoBlock) {
                    const QVector<QPointF> frame = referenceFrame(entity, doc);
                    if (!frame.isEmpty())
                        report(frame, false);
                }
                // Attributes go through report(), so they are mapped by the enclosing transform
                // only, not by the cell placement, and appear once however many cells the insert
                // has.
                for (const Attribute &a : g.attributes) {
                    if (!(a.geom.flags & 1))
                        report(boxPoints(textBox(a.geom.text)), true);
                }
            } else if constexpr (std::is_same_v<G, HatchGeom>) {
                for (const HatchLoop &loop : g.loops) {
                    QVector<QPointF> pts;
                    if (loop.isPolyline()) {
                        pts = polylinePoints(loop.vertices, true, tol);
                    } else {
                        pts = hatchLoopPoints(loop, tol);
                        // The points of an edge loop get their closing point here, whereas the
                        // polyline case asks for a closed outline through its second argument.
                        if (!pts.isEmpty())
                            pts.append(pts.first());
                    }
                    if (!pts.isEmpty())
                        report(pts, true);
                }
            } else if constexpr (std::is_same_v<G, DimensionGeom>) {
                // The same test as in computeExtents decides between the stored picture and a
                // generated one, so an empty or missing picture block falls back to the definition
                // in both places.
                const ObjectId picture = g.block.isEmpty() ? kNoObject : doc.blockId(g.block);
                if (picture != kNoObject && doc.entityCount(picture) > 0) {
                    ObjectId blockId = kNoObject;
                    if (path.enter(entity, doc, &blockId) == Expansion::Expand) {
                        // The picture's entities are walked with the unchanged transform: unlike
                        // an insert, a dimension adds no placement of its own here.
                        doc.forEachEntity(blockId, [&](ObjectId, const Entity &sub) {
                            outlines(sub, doc, t, tol, path, fn);
                        });
                        path.leave();
                    } else {
                        const QVector<QPointF> frame = referenceFrame(entity, doc);
                        if (!frame.isEmpty())
                            report(frame, false);
                    }
                } else { // the picture made from its definition
                    const RawGroups *xdata = entity.keep ? &entity.keep.xdata() : nullptr;
                    for (const Entity &part : dimensionPicture(g, dimensionStyle(doc, g.style, xdata)))
                        outlines(part, doc, t, tol, path, fn);
                }
            } else if constexpr (std::is_same_v<G, LeaderGeom>) {
                // The path only: the arrowhead keeps its size in drawing units whatever the leader's
                // scale, so it stays out of the extents (it lies at most a sixth of its length beside).
                report(g.vertices, false);
            } else if constexpr (std::is_same_v<G, SolidGeom>) {
                // Corners 2 and 3 are swapped to walk round the shape, since they are stored in
                // zigzag order. For (0,0), (1,0), (0,1), (1,1) the outline goes (0,0), (1,0),
                // (1,1), (0,1) and back; in stored order it would cross itself like a bow tie.
                const auto &c = g.corners;
                report({c[0], c[1], c[3], c[2], c[0]}, true);
            } else if constexpr (std::is_same_v<G, RawGeom>) {
                for (const Entity &part : g.display)
                    outlines(part, doc, t, tol, path, fn);
                for (const RayLine &ray : g.rays) // far enough to pass through any view
                    report({ray.bothWays ? ray.base - ray.direction * kRayReach : ray.base,
                            ray.base + ray.direction * kRayReach},
                           false);
            }
        },
        entity.geom);
}

// Projects the point onto the line through a and b and clamps the result to the segment. For p
// (5,3), a (0,0) and b (4,0), t is 20/16 = 1.25, clamped to 1, so the distance is measured to b,
// about 3.16. A segment of zero length uses t = 0 and gives the distance to a.
double segmentDistance(const QPointF &p, const QPointF &a, const QPointF &b) {
    const QPointF ab = b - a;
    const double len2 = ab.x() * ab.x() + ab.y() * ab.y();
    double t = len2 > 0 ? ((p.x() - a.x()) * ab.x() + (p.y() - a.y()) * ab.y()) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF q = a + ab * t;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

// Even-odd rule: each edge crossed by a ray from the point towards positive x flips the answer.
// Comparing with > on both ends counts a vertex shared by two edges consistently and skips
// horizontal edges, so the division never has a zero divisor. A repeated closing point is harmless
// for the same reason, and an empty polygon gives false.
bool insidePolygon(const QPointF &p, const QVector<QPointF> &poly) {
    bool inside = false;
    for (int i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const QPointF &a = poly[i], &b = poly[j];
        if ((a.y() > p.y()) != (b.y() > p.y()) &&
            p.x() < (b.x() - a.x()) * (p.y() - a.y()) / (b.y() - a.y()) + a.x())
            inside = !inside;
    }
    return inside;
}

// The rectangle must be normalized, since left and top are taken as the lower bounds. Merely
// touching a side counts as a hit.
bool segmentTouchesRect(const QPointF &a, const QPointF &b, const QRectF &r) {
    // Liang-Barsky clipping.
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    // Each pass clips the range t0..t1 by one side. From (-1,1) to (3,1) against a rectangle 0..2
    // both ways, the left side raises t0 to 0.25 and the right side lowers t1 to 0.75, so the
    // segment touches. With p = 0 the segment runs parallel to that side and is either wholly
    // outside it or not limited by it; a zero-length segment thus becomes a point test.
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
        } else {
            const double t = q[i] / p[i];
            if (p[i] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
            if (t0 > t1)
                return false;
        }
    }
    return true;
}

} // namespace

std::array<QPointF, 4> textBox(const TextGeom &g) {
    return layoutText(g).corners();
}

std::array<QPointF, 4> mtextBox(const MTextGeom &g) {
    return layoutMText(g).corners();
}

// Gives the head as a closed triangle, or nothing when the leader has no head, no direction or no
// positive size. The negated comparison also turns away a size that is NaN.
QVector<QPointF> leaderArrowHead(const LeaderGeom &g, double size) {
    if (!g.arrowHead || g.vertices.size() < 2 || !(size > 0))
        return {};
    const QPointF tip = g.vertices.first();
    for (int i = 1; i < g.vertices.size(); ++i) {
        const QPointF d = g.vertices[i] - tip;
        // Vertices that coincide with the tip give no direction, so the first one apart from it
        // decides where the head points.
        if (std::hypot(d.x(), d.y()) <= 0)
            continue;
        const SolidGeom head = arrowHead(tip, d, size);
        return {head.corners[0], head.corners[1], head.corners[2], head.corners[0]};
    }
    return {};
}

// Each QTransform call acts before the ones already made, so a point meets these steps from the
// bottom up: base point to the origin, scale, shear, cell offset, rotation, position. The cell
// spacing is therefore rotated but not scaled. With base (1,0), scale 2, column 1 at spacing 10,
// no rotation or shear and position (5,5), the block point (2,0) becomes (1,0), (2,0), (12,0) and
// finally (17,5).
QTransform insertTransform(const InsertGeom &g, const QPointF &base, int column, int row) {
    QTransform t;
    t.translate(g.position.x(), g.position.y());
    t.rotate(g.rotation);
    if (column || row)
        t.translate(column * g.columnSpacing, row * g.rowSpacing);
    if (g.shear != 0)
        t.shear(g.shear, 0);
    t.scale(g.scaleX, g.scaleY);
    t.translate(-base.x(), -base.y());
    return t;
}

Extents computeExtents(const Entity &entity, const Document &doc) {
    Extents e;
    BlockPath path; // only texts, hatches and the like are outlined here: references use summaries
    visitGeom(
        [&](const auto &g) {
            using G = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<G, LineGeom>) {
                e.add(g.start);
                e.add(g.end);
            } else if constexpr (std::is_same_v<G, CircleGeom>) {
                e.add(g.center.x() - g.radius, g.center.y() - g.radius);
                e.add(g.center.x() + g.radius, g.center.y() + g.radius);
            } else if constexpr (std::is_same_v<G, ArcGeom>) {
                addArcExtents(e, g.center, g.radius, g.startAngle, g.endAngle);
            } else if constexpr (std::is_same_v<G, EllipseGeom>) {
                addEllipseExtents(e, g);
            } else if constexpr (std::is_same_v<G, HatchGeom>) {
                for (const HatchLoop &loop : g.loops)
                    addHatchLoopExtents(e, loop);
            } else if constexpr (std::is_same_v<G, PolylineGeom>) {
                addPolylineExtents(e, g.vertices, g.closed);
                // At this point the box holds the middle line only, and its size sets the
                // tolerance for the wide areas.
                if (hasWidth(g)) // the areas reach beside the middle line
                    for (const QPolygonF &area : widePolyline(g, 0, sizeOf(e) * 1e-4).areas)
                        for (const QPointF &p : area)
                            e.add(p);
            } else if constexpr (std::is_same_v<G, PointGeom>) {
                e.add(g.position);
                // A symbol of a size in drawing units (PDSIZE > 0) around it; other sizes follow the
                // view and stay within its margin.
                const double size = doc.variable(QStringLiteral("PDSIZE")).toDouble();
                const int mode = doc.variable(QStringLiteral("PDMODE")).toInt();
                const int figure = mode & 7; // 2..4 a figure, the others a dot or nothing; 32 and 64 frame it
                // With PDSIZE 4 and PDMODE 34, the figure is 2 and the frame bit 32 is set, so the
                // box reaches 2 to each side. PDMODE 33 has only a dot as its figure but still
                // counts because of its frame.
                if (size > 0 && std::isfinite(size) && ((figure >= 2 && figure <= 4) || (mode & 96))) {
                    e.add(g.position - QPointF(size / 2, size / 2));
                    e.add(g.position + QPointF(size / 2, size / 2));
                }
            } else if constexpr (std::is_same_v<G, SolidGeom>) {
                for (const QPointF &p : g.corners)
                    e.add(p);
            } else if constexpr (std::is_same_v<G, TextGeom>) {
                for (const QPointF &p : textBox(g))
                    e.add(p);
            } else if constexpr (std::is_same_v<G, MTextGeom>) {
                for (const QPointF &p : mtextBox(g))
                    e.add(p);
            } else if constexpr (std::is_same_v<G, RawGeom>) {
                // Rays and infinite lines count by their base point only.
                for (const Entity &part : g.display)
                    e.add(computeExtents(part, doc));
                for (const RayLine &ray : g.rays)
                    e.add(ray.base);
            } else if constexpr (std::is_same_v<G, InsertGeom>) {
                // The same box whether the insert is expanded or shown as its frame.
                for (const QPointF &p : referenceFrame(entity, doc))
                    e.add(p);
                for (const Attribute &a : g.attributes) {
                    if (!(a.geom.flags & 1))
                        for (const QPointF &p : textBox(a.geom.text))
                            e.add(p);
                }
            } else if constexpr (std::is_same_v<G, DimensionGeom>) {
                const ObjectId picture = g.block.isEmpty() ? kNoObject : doc.blockId(g.block);
                if (picture != kNoObject && doc.entityCount(picture) > 0) {
                    e.add(doc.blockExtents(picture));
                } else {
                    outlines(entity, doc, QTransform(), 0, path, [&](const QVector<QPointF> &pts, bool) {
                        for (const QPointF &p : pts)
                            e.add(p);
                    });
                }
            } else {
                outlines(entity, doc, QTransform(), 0, path, [&](const QVector<QPointF> &pts, bool) {
                    for (const QPointF &p : pts)
                        e.add(p);
                });
            }
        },
        entity.geom);
    // Splines were sampled coarsely above: refine with a tolerance from the size.
    if (e.valid && entity.type() == EntityType::Spline) {
        // The first box is used only to scale the tolerance and is then dropped, not merged, so
        // its coarse points do not affect the result.
        Extents fine;
        outlines(entity, doc, QTransform(), sizeOf(e) * 1e-4, path, [&](const QVector<QPointF> &pts, bool) {
            for (const QPointF &p : pts)
                fine.add(p);
        });
        return fine;
    }
    return e;
}

double distanceTo(const Entity &entity, const Document &doc, const QPointF &point) {
    const Extents box = computeExtents(entity, doc);
    BlockPath path;
    // A thousandth of the size, so an entity 200 across is sampled within 0.2. The floor keeps the
    // tolerance above zero for an entity whose box has no size, such as a point.
    const double tol = std::max(sizeOf(box) * 1e-3, 1e-9);
    double best = std::numeric_limits<double>::infinity();
    outlines(entity, doc, QTransform(), tol, path, [&](const QVector<QPointF> &pts, bool filled) {
        // A single point has no segments for the loop below, so it is measured directly. If
        // nothing at all is outlined, the result stays infinite.
        if (pts.size() == 1)
            best = std::min(best, std::hypot(point.x() - pts[0].x(), point.y() - pts[0].y()));
        for (int i = 1; i < pts.size(); ++i)
            best = std::min(best, segmentDistance(point, pts[i - 1], pts[i]));
        // Inside a filled shape the distance is 0, even far from its edges, so texts, hatches and
        // solids are hit anywhere within them.
        if (filled && pts.size() > 2 && insidePolygon(point, pts))
            best = 0;
    });
    return best;
}

bool touchesRect(const Entity &entity, const Document &doc, const QRectF &rect) {
    const QRectF r = rect.normalized();
    const Extents box = computeExtents(entity, doc);
    BlockPath path;
    // The two box tests settle the clear cases without sampling curves: apart means no, wholly
    // contained means yes. Only a partial overlap needs the outlines.
    if (!box.intersects(Extents::fromRect(r)))
        return false;
    if (Extents::fromRect(r).contains(box))
        return true;
    const double tol = std::max(sizeOf(box) * 1e-3, 1e-9);
    bool touched = false;
    outlines(entity, doc, QTransform(), tol, path, [&](const QVector<QPointF> &pts, bool filled) {
        // The walk cannot be stopped from the callback, so later outlines are passed over once a
        // hit is known.
        if (touched)
            return;
        if (pts.size() == 1 && r.contains(pts[0]))
            touched = true;
        for (int i = 1; i < pts.size() && !touched; ++i)
            touched = segmentTouchesRect(pts[i - 1], pts[i], r);
        // No edge meets the rectangle by now, so it lies wholly inside or wholly outside the
        // filled shape, and testing its centre is enough to tell which.
        if (!touched && filled && pts.size() > 2 && insidePolygon(r.center(), pts))
            touched = true;
    });
    return touched;
}

} // namespace cad
