#include "dxfocsdisplay.h"

#include "curves.h"
#include "dxfrawentities.h"
#include "extents.h"
#include "ocs.h"
#include "outofplan.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

namespace cad {

namespace {

const std::string *find(const RawGroups &groups, int code) {
    for (const RawGroup &g : groups)
        if (g.code == code)
            return &g.value;
    return nullptr;
}

double real(const RawGroups &groups, int code, double fallback = 0) {
    const std::string *v = find(groups, code);
    return v ? finiteGroupReal(*v) : fallback;
}

Vec3 normalOf(const RawGroups &groups) {
    return {real(groups, 210), real(groups, 220), real(groups, 230, 1)};
}

// The groups of a kept record as an object the readers of the modelled kinds take (texts are UTF-8).
RawObject objectOf(const RawRecord &record) {
    RawObject o;
    o.reset(record.type);
    for (const RawGroup &g : record.groups)
        o.append(g.code, g.value);
    return o;
}

double cross(const QPointF &a, const QPointF &b) {
    return a.x() * b.y() - a.y() * b.x();
}

double dot(const QPointF &a, const QPointF &b) {
    return a.x() * b.x() + a.y() * b.y();
}

bool finite(const QPointF &p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

class Parts {
  public:
    Parts(std::vector<Entity> &out, size_t most) : m_out(out), m_most(most) {}
    template <typename G> void add(G geom) {
        if (m_out.size() >= m_most)
            return;
        Entity e;
        e.props = byBlockProps();
        e.geom = std::move(geom);
        m_out.push_back(std::move(e));
    }
    void line(const QPointF &a, const QPointF &b) {
        if (finite(a) && finite(b))
            add(LineGeom{a, b});
    }
    void polyline(const QVector<QPointF> &points, bool closed) {
        if (points.size() < 2 || !std::all_of(points.begin(), points.end(), finite))
            return;
        PolylineGeom pl;
        for (const QPointF &p : points)
            pl.vertices.append(PolylineVertex{p, 0});
        pl.closed = closed;
        add(std::move(pl));
    }

    // The plan's view of an arc given by its centre and two conjugate semi-axes (the images of two
    // perpendicular radii of a circle, or of an ellipse's axes), counter-clockwise from t0 over `sweep`
    // radians: an ellipse by its own axes, or the line it is seen as edge on.
    void conjugateArc(const QPointF &c, const QPointF &p, const QPointF &q, double t0, double sweep) {
        const double tau = 0.5 * std::atan2(2 * dot(p, q), dot(p, p) - dot(q, q));
        const QPointF a = p * std::cos(tau) + q * std::sin(tau), b = -p * std::sin(tau) + q * std::cos(tau);
        const double la = std::hypot(a.x(), a.y()), lb = std::hypot(b.x(), b.y());
        if (!(la > 0) || !std::isfinite(la) || !finite(c))
            return;
        const bool full = sweep >= 2 * M_PI - 1e-12;
        if (lb <= 1e-9 * la) {
            // Seen edge on: a stretch of a line, through the arc's ends and the turns where it runs
            // farthest along that line.
            const double t1 = t0 + (full ? 2 * M_PI : sweep);
            QVector<double> params{t0};
            for (double t = tau + std::ceil((t0 - tau) / M_PI) * M_PI; t < t1; t += M_PI)
                if (t > t0)
                    params.append(t);
            params.append(t1);
            QVector<QPointF> points;
            for (double t : params)
                points.append(c + p * std::cos(t) + q * std::sin(t));
            polyline(points, false);
            return;
        }
        EllipseGeom e;
        e.center = c;
        e.majorAxis = a;
        e.ratio = lb / la;
        if (full) {
            e.startParam = 0;
            e.endParam = 2 * M_PI;
        } else {
            // Seen from below the plane, the arc runs the other way round the projected ellipse.
            double start = cross(a, b) > 0 ? t0 - tau : tau - (t0 + sweep);
            start = std::fmod(start, 2 * M_PI);
            if (start < 0)
                start += 2 * M_PI;
            e.startParam = start;
            e.endParam = start + sweep;
        }
        add(e);
    }

  private:
    std::vector<Entity> &m_out;
    size_t m_most;
};

// Where a plane's points land in the plan: x * ax + y * ay + the elevation's offset.
struct PlanMap {
    QPointF ax, ay, origin;
    explicit PlanMap(const Ocs &o, double elevation = 0)
        : ax(o.ax.plan()), ay(o.ay.plan()), origin((o.n * elevation).plan()) {}
    QPointF point(const QPointF &p) const { return origin + ax * p.x() + ay * p.y(); }
    QPointF vector(const QPointF &v) const { return ax * v.x() + ay * v.y(); }
};

void arc(Parts &parts, const PlanMap &map, const QPointF &center, double radius, double a0, double sweep) {
    parts.conjugateArc(map.point(center), map.ax * radius, map.ay * radius, a0, sweep);
}

// A polyline's segments: lines, and arcs as the plan sees them.
void polylineSegments(Parts &parts, const PlanMap &map, const QVector<PolylineVertex> &vertices, bool closed) {
    const int n = vertices.size();
    for (int i = 0; i + (closed ? 0 : 1) < n && n > 1; ++i) {
        const PolylineVertex &from = vertices[i];
        const QPointF to = vertices[(i + 1) % n].point;
        QPointF center;
        double radius = 0, a0 = 0, a1 = 0;
        if (from.bulge != 0 && bulgeArc(from.point, to, from.bulge, &center, &radius, &a0, &a1)) {
            // a0 is where the counter-clockwise arc starts (the segment's end, when it runs clockwise).
            arc(parts, map, center, radius, qDegreesToRadians(a0), std::abs(4 * std::atan(from.bulge)));
        } else {
            parts.line(map.point(from.point), map.point(to));
        }
    }
}

// The text's frame seen in the plan: its glyphs' x and y axes (per unit of height) become e1 and e2.
// Returns false when the plane is seen edge on.
bool projectedText(TextGeom &t, const Ocs &o, double elevation, double alignElevation) {
    const double rot = t.rotation;
    const QPointF dir = o.direction(rot).plan(), up = o.direction(rot + 90).plan();
    const QPointF e1 = dir * t.widthFactor();
    const QPointF e2 = dir * std::tan(qDegreesToRadians(t.oblique())) + up;
    const double l1 = std::hypot(e1.x(), e1.y());
    if (!(l1 > 1e-9))
        return false;
    const QPointF u = e1 / l1;
    const double along = dot(u, e2), across = cross(u, e2);
    if (!(std::abs(across) > 1e-9))
        return false;
    const QPointF alignPoint = t.alignPoint();
    t.position = o.toWorld({t.position.x(), t.position.y(), elevation}).plan();
    t.setAlignPoint(o.toWorld({alignPoint.x(), alignPoint.y(), alignElevation}).plan());
    t.rotation = qRadiansToDegrees(std::atan2(u.y(), u.x()));
    t.height *= std::abs(across);
    t.setWidthFactor(l1 / std::abs(across));
    // Seen from the plane's back, the glyphs stand upside down along the baseline.
    t.setOblique(qRadiansToDegrees(std::atan((across > 0 ? along : -along) / std::abs(across))));
    if (across < 0)
        t.setGeneration(t.generation() ^ 4);
    return true;
}

void text(Parts &parts, const RawRecord &record) {
    const RawObject raw = objectOf(record);
    AttributeGeom attribute;
    TextGeom t;
    if (record.type == "TEXT") {
        textFromRaw(raw, DxfTextCodec(), &t);
    } else {
        attributeFromRaw(raw, DxfTextCodec(), &attribute);
        if (record.type == "ATTDEF") // a definition shows its tag
            attribute.text.text = attribute.tag;
        else if (attribute.flags & 1) // invisible
            return;
        t = attribute.text;
    }
    if (!(t.height > 0))
        t.height = 2.5;
    const Ocs o = Ocs::of(normalOf(record.groups));
    if (!t.text.isEmpty() && projectedText(t, o, real(record.groups, 30), real(record.groups, 31)))
        parts.add(t);
}

// A reference's block, placed with its axes as the plan sees them: turned, scaled and leaning.
void reference(Parts &parts, const QString &block, const QPointF &at, const QPointF &c1, const QPointF &c2,
               int columns, int rows, double columnSpacing, double rowSpacing) {
    const double a = std::hypot(c1.x(), c1.y());
    if (block.isEmpty() || !(a > 1e-12) || !finite(at))
        return;
    const QPointF u = c1 / a;
    const double b = dot(u, c2);
    double d = cross(u, c2);
    if (std::abs(d) < 1e-9 * std::max(a, std::hypot(c2.x(), c2.y())))
        d = 1e-9 * a; // seen edge on: its content on a line
    InsertGeom g;
    g.block = block;
    g.position = at;
    g.rotation = qRadiansToDegrees(std::atan2(u.y(), u.x()));
    g.scaleX = a;
    g.scaleY = d;
    g.shear = b / d;
    g.columns = std::max(1, columns);
    g.rows = std::max(1, rows);
    g.columnSpacing = columnSpacing;
    g.rowSpacing = rowSpacing;
    parts.add(std::move(g));
}

void insert(Parts &parts, const std::vector<RawRecord> &records) {
    const RawGroups &groups = records.front().groups;
    const std::string *name = find(groups, 2);
    if (!name)
        return;
    const Ocs o = Ocs::of(normalOf(groups));
    const double sx = real(groups, 41, 1), sy = real(groups, 42, 1), rotation = real(groups, 50);
    const QPointF at = o.toWorld({real(groups, 10), real(groups, 20), real(groups, 30)}).plan();
    const QPointF c1 = o.direction(rotation).plan() * sx, c2 = o.direction(rotation + 90).plan() * sy;
    const double a = std::hypot(c1.x(), c1.y()), d = std::abs(cross(c1, c2)) / std::max(a, 1e-300);
    // Array cells approximately: their spacing as long as the plan sees the block's axes.
    reference(parts, fromKeptUtf8(*name), at, c1, c2, int(real(groups, 70, 1)), int(real(groups, 71, 1)),
              real(groups, 44) * (sx != 0 ? a / std::abs(sx) : 0), real(groups, 45) * (sy != 0 ? d / std::abs(sy) : 0));
    for (size_t i = 1; i < records.size(); ++i)
        if (records[i].type == "ATTRIB")
            text(parts, records[i]);
}

void mtext(Parts &parts, const RawRecord &record) {
    MTextGeom m;
    mtextFromRaw(objectOf(record), DxfTextCodec(), &m);
    const RawGroups &groups = record.groups;
    const Vec3 n = normalOf(groups).normalized();
    // Its points are world points; its direction too, else an angle in its plane.
    Vec3 direction = find(groups, 11) ? Vec3{real(groups, 11), real(groups, 21), real(groups, 31)}
                                      : Ocs::of(n).direction(real(groups, 50));
    direction = direction.normalized();
    const QPointF e1 = direction.plan(), e2 = n.cross(direction).normalized().plan();
    const double l1 = std::hypot(e1.x(), e1.y());
    if (!(l1 > 1e-9) || !(m.height > 0) || m.text.isEmpty())
        return;
    const QPointF u = e1 / l1;
    const double across = cross(u, e2);
    if (!(std::abs(across) > 1e-9))
        return;
    // How much the plane foreshortens the text across its lines; the lean and the narrowing along
    // them are not shown.
    const double f = std::abs(across);
    m.position = QPointF(real(groups, 10), real(groups, 20));
    m.setRotation(qRadiansToDegrees(std::atan2(u.y(), u.x())));
    m.setMirrored(across < 0);
    m.scaleSizes(f);
    parts.add(std::move(m));
}

void hatch(Parts &parts, const RawRecord &record) {
    HatchGeom h;
    if (!hatchFromRaw(objectOf(record), DxfTextCodec(), &h))
        return;
    const Ocs o = Ocs::of(normalOf(record.groups));
    // The elevation is the Z of the point that starts the hatch's own part.
    double elevation = 0;
    bool own = false;
    for (const RawGroup &g : record.groups) {
        own = own || (g.code == 100 && g.value == "AcDbHatch");
        if (own && g.code == 30) {
            elevation = finiteGroupReal(g.value);
            break;
        }
    }
    const PlanMap map(o, elevation);
    HatchGeom shown = h;
    shown.loops.clear();
    shown.patternLines.clear();
    // Curves in chords within a ten-thousandth of the hatch's size.
    Extents size;
    for (const HatchLoop &loop : h.loops) {
        for (const PolylineVertex &v : loop.vertices)
            size.add(v.point);
        for (const HatchEdge &e : loop.edges) {
            size.add(e.start);
            size.add(e.end);
            size.add(e.center - QPointF(e.radius, e.radius) - e.majorAxis);
            size.add(e.center + QPointF(e.radius, e.radius) + e.majorAxis);
        }
    }
    const double tolerance = size.valid ? std::max(std::hypot(size.width(), size.height()) * 1e-4, 1e-9) : 1;
    for (const HatchLoop &loop : h.loops) {
        const QVector<QPointF> points = hatchLoopPoints(loop, tolerance);
        HatchLoop flat;
        flat.flags = (loop.flags | 2);
        for (const QPointF &p : points)
            flat.vertices.append(PolylineVertex{map.point(p), 0});
        if (flat.vertices.size() >= 3)
            shown.loops.append(flat);
    }
    // A family of parallel lines stays one under the projection, its spacing and dashes with it.
    for (const HatchPatternLine &line : h.patternLines) {
        const QPointF along = map.vector({std::cos(qDegreesToRadians(line.angle)), std::sin(qDegreesToRadians(line.angle))});
        const double stretch = std::hypot(along.x(), along.y());
        if (!(stretch > 1e-9))
            continue;
        HatchPatternLine out;
        out.angle = qRadiansToDegrees(std::atan2(along.y(), along.x()));
        out.base = map.point(line.base);
        out.offset = map.vector(line.offset);
        for (double d : line.dashes)
            out.dashes.append(d * stretch);
        shown.patternLines.append(out);
    }
    if (!shown.loops.isEmpty())
        parts.add(std::move(shown));
}

void planar(Parts &parts, const std::vector<RawRecord> &records) {
    const RawRecord &first = records.front();
    const RawGroups &groups = first.groups;
    const std::string &kind = first.type;
    const Ocs o = Ocs::of(normalOf(groups));
    if (kind == "CIRCLE" || kind == "ARC") {
        const double r = real(groups, 40);
        if (!(r > 0))
            return;
        const PlanMap map(o, real(groups, 30));
        const QPointF c(real(groups, 10), real(groups, 20));
        if (kind == "CIRCLE") {
            arc(parts, map, c, r, 0, 2 * M_PI);
        } else {
            const double a0 = real(groups, 50), a1 = real(groups, 51);
            arc(parts, map, c, r, qDegreesToRadians(a0), qDegreesToRadians(normalizedSweep(a1 - a0, 360)));
        }
    } else if (kind == "ELLIPSE") {
        const Vec3 n = o.n;
        const Vec3 major{real(groups, 11), real(groups, 21), real(groups, 31)};
        const Vec3 minor = n.cross(major) * real(groups, 40, 1);
        const double t0 = real(groups, 41), t1 = real(groups, 42, 2 * M_PI);
        const Vec3 c{real(groups, 10), real(groups, 20), real(groups, 30)};
        parts.conjugateArc(c.plan(), major.plan(), minor.plan(), t0, normalizedSweep(t1 - t0, 2 * M_PI, 1e-12));
    } else if (kind == "LWPOLYLINE") {
        PolylineGeom pl;
        lwpolylineFromRaw(objectOf(first), &pl);
        QVector<PolylineVertex> vertices(pl.vertices.begin(), pl.vertices.end());
        polylineSegments(parts, PlanMap(o, pl.elevation), vertices, pl.closed);
    } else if (kind == "POLYLINE") {
        QVector<PolylineVertex> vertices;
        for (size_t i = 1; i < records.size(); ++i) {
            const RawGroups &v = records[i].groups;
            if (records[i].type != "VERTEX" || (long(real(v, 70)) & (16 | 128)))
                continue; // spline frame and face records are no vertices
            vertices.append(PolylineVertex({real(v, 10), real(v, 20)}, real(v, 42)));
        }
        polylineSegments(parts, PlanMap(o, real(groups, 30)), vertices, long(real(groups, 70)) & 1);
    } else if (kind == "SOLID" || kind == "TRACE") {
        const PlanMap map(o, real(groups, 30));
        const QPointF c2(real(groups, 12), real(groups, 22));
        const QPointF c3 = find(groups, 13) ? QPointF(real(groups, 13), real(groups, 23)) : c2;
        const QPointF a = map.point({real(groups, 10), real(groups, 20)}), b = map.point({real(groups, 11), real(groups, 21)});
        const QPointF c = map.point(c2), d = map.point(c3);
        if (finite(a) && finite(b) && finite(c) && finite(d))
            parts.add(SolidGeom{{a, b, c, d}});
    } else if (kind == "TEXT" || kind == "ATTDEF") {
        text(parts, first);
    } else if (kind == "INSERT") {
        insert(parts, records);
    } else if (kind == "MTEXT") {
        mtext(parts, first);
    } else if (kind == "HATCH") {
        hatch(parts, first);
    } else if (kind == "DIMENSION") {
        // Its picture block lies in its plane.
        if (const std::string *name = find(groups, 2))
            reference(parts, fromKeptUtf8(*name), QPointF(), o.ax.plan(), o.ay.plan(), 1, 1, 0, 0);
    }
}

} // namespace

std::vector<Entity> planProjection(const std::vector<RawRecord> &records, size_t most) {
    std::vector<Entity> out;
    if (records.empty() || !isOutOfPlan(records.front()))
        return out;
    Parts parts(out, most);
    planar(parts, records);
    return out;
}

} // namespace cad
