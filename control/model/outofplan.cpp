#include "outofplan.h"

#include "ocs.h"

#include <QtMath>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <tuple>

namespace cad {

namespace {

const char *const kKinds[] = {"CIRCLE", "ARC",    "ELLIPSE", "LWPOLYLINE", "POLYLINE", "SOLID", "TRACE",
                              "TEXT",   "ATTDEF", "INSERT",  "MTEXT",      "HATCH",    "DIMENSION"};

double toReal(const std::string &s) {
    return finiteGroupReal(s);
}

std::string fromReal(double v) {
    if (v == 0)
        v = 0; // no "-0.0"
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string out(buf, r.ptr);
    if (out.find_first_of(".e") == std::string::npos)
        out += ".0";
    return out;
}

int indexOf(const RawGroups &groups, int code) {
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].code == code)
            return int(i);
    return -1;
}

double valueOf(const RawGroups &groups, int code, double fallback) {
    const int i = indexOf(groups, code);
    return i < 0 ? fallback : toReal(groups[size_t(i)].value);
}

// Sets the first group of the code, or adds it after `after` (or at the end) when the value is not
// the one readers assume without it.
void setValue(RawGroups &groups, int code, double value, double fallback, int after = -1) {
    const int i = indexOf(groups, code);
    if (i >= 0) {
        groups[size_t(i)].value = fromReal(value);
        return;
    }
    if (value == fallback)
        return;
    const int at = after >= 0 ? indexOf(groups, after) : -1;
    groups.insert(at >= 0 ? groups.begin() + at + 1 : groups.end(), RawGroup{code, fromReal(value)});
}

Vec3 normalOf(const RawGroups &groups) {
    return {valueOf(groups, 210, 0), valueOf(groups, 220, 0), valueOf(groups, 230, 1)};
}

// The transform in space: the plan's similarity on X and Y, the same scale along Z.
struct Space {
    explicit Space(const Transform2D &t)
        : t(t), s(t.scaleFactor()), sign(t.isMirror() ? -1 : 1), ex(t.mapVector({1, 0})), ey(t.mapVector({0, 1})) {}
    Vec3 vector(const Vec3 &v) const {
        const QPointF p = ex * v.x + ey * v.y;
        return {p.x(), p.y(), s * v.z};
    }
    Vec3 point(const Vec3 &v) const {
        const QPointF p = t.map({v.x, v.y});
        return {p.x(), p.y(), s * v.z};
    }
    // The normal of the image of a plane: a mirror turns it over, so that what ran counter-clockwise
    // about the normal still does.
    Vec3 normal(const Vec3 &n) const { return (vector(n) * sign).normalized(); }

    const Transform2D &t;
    double s, sign;
    QPointF ex, ey;
};

// How the transform acts inside one plane: from its old object coordinates to those of its image.
struct PlaneMap {
    PlaneMap(const Space &space, const Ocs &from)
        : space(space), from(from), to(Ocs::of(space.normal(from.n))) {
        const Vec3 x = space.vector(from.ax);
        turn = qRadiansToDegrees(std::atan2(x.dot(to.ay), x.dot(to.ax)));
    }
    Vec3 point(const Vec3 &p) const { return to.fromWorld(space.point(from.toWorld(p))); }

    const Space &space;
    Ocs from, to;
    double turn; // degrees added to every angle in the plane
};

// What the groups of one record are: points in the plane (their Z the given code's, or `elevation`),
// points and directions in the world, sizes, angles, and what turns over with the plane.
struct Roles {
    std::initializer_list<int> planePoints; // x codes; y is +10, z +20 when present
    std::initializer_list<int> worldPoints;
    std::initializer_list<int> worldVectors;
    std::initializer_list<int> sizes;
    std::initializer_list<int> angles;       // degrees in the plane
    std::initializer_list<int> signedSizes;  // along the normal: thickness, a block's Z scale
};

const Roles *rolesOf(const std::string &kind) {
    static const Roles circle{{10}, {}, {}, {40}, {}, {39}};
    static const Roles arc{{10}, {}, {}, {40}, {50, 51}, {39}};
    static const Roles ellipse{{}, {10}, {11}, {}, {}, {}};
    static const Roles lwpolyline{{10}, {}, {}, {40, 41, 43}, {}, {39}};
    static const Roles polyline{{}, {}, {}, {40, 41}, {}, {39}}; // its elevation is set apart
    static const Roles vertex{{10}, {}, {}, {40, 41}, {50}, {}};
    static const Roles solid{{10, 11, 12, 13}, {}, {}, {}, {}, {39}};
    static const Roles text{{10, 11}, {}, {}, {40}, {50}, {39}};
    static const Roles insert{{10}, {}, {}, {41, 42, 44, 45}, {50}, {43}};
    static const Roles mtext{{}, {10}, {11}, {40, 41, 42, 43, 46}, {50}, {}};
    static const Roles none{{}, {}, {}, {}, {}, {}};
    if (kind == "CIRCLE")
        return &circle;
    if (kind == "ARC")
        return &arc;
    if (kind == "ELLIPSE")
        return &ellipse;
    if (kind == "LWPOLYLINE")
        return &lwpolyline;
    if (kind == "POLYLINE")
        return &polyline;
    if (kind == "VERTEX")
        return &vertex;
    if (kind == "SOLID" || kind == "TRACE")
        return &solid;
    if (kind == "TEXT" || kind == "ATTDEF" || kind == "ATTRIB")
        return &text;
    if (kind == "INSERT")
        return &insert;
    if (kind == "MTEXT")
        return &mtext;
    if (kind == "SEQEND")
        return &none;
    return nullptr;
}

bool has(std::initializer_list<int> codes, int code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The embedded object of a multi-line text's columns (after 101): the direction (10) and the insertion
// point (11) again, and widths and heights.
const Roles &embeddedRoles() {
    static const Roles embedded{{}, {11}, {10}, {40, 41, 42, 43, 44, 45, 46}, {}, {}};
    return embedded;
}

void transformGroups(RawGroups &groups, const Roles &roles, const PlaneMap &plane, double elevation) {
    const Space &space = plane.space;
    const Roles *active = &roles;
    for (size_t i = 0; i < groups.size(); ++i) {
        RawGroup &g = groups[i];
        const int code = g.code;
        if (code >= 1000)
            break; // extended data: moved with the rest of the entity's
        if (code == 101) {
            active = &embeddedRoles();
            continue;
        }
        const bool pair = i + 1 < groups.size() && groups[i + 1].code == code + 10;
        const bool withZ = pair && i + 2 < groups.size() && groups[i + 2].code == code + 20;
        if (pair && (has(active->planePoints, code) || has(active->worldPoints, code) ||
                     has(active->worldVectors, code))) {
            const Vec3 p{toReal(g.value), toReal(groups[i + 1].value),
                         withZ ? toReal(groups[i + 2].value) : (has(active->planePoints, code) ? elevation : 0)};
            const Vec3 q = has(active->planePoints, code) ? plane.point(p)
                           : has(active->worldPoints, code) ? space.point(p)
                                                            : space.vector(p);
            g.value = fromReal(q.x);
            groups[i + 1].value = fromReal(q.y);
            if (withZ)
                groups[i + 2].value = fromReal(q.z);
            i += withZ ? 2 : 1;
        } else if (has(active->sizes, code)) {
            g.value = fromReal(toReal(g.value) * space.s);
        } else if (has(active->signedSizes, code)) {
            g.value = fromReal(toReal(g.value) * space.s * space.sign);
        } else if (has(active->angles, code)) {
            g.value = fromReal(normalizedDegrees(toReal(g.value) + plane.turn));
        }
    }
}

void setNormal(RawGroups &groups, const Vec3 &n) {
    setValue(groups, 210, n.x, 0);
    setValue(groups, 220, n.y, 0, 210);
    setValue(groups, 230, n.z, 1, 220);
}

// One record (the entity, an attribute, a vertex) in the plane `plane`; a vertex without a Z of its own
// stands at `elevation`, its polyline's.
void transformRecord(RawRecord &r, const PlaneMap &plane, double elevation) {
    const Roles *roles = rolesOf(r.type);
    if (!roles)
        return;
    RawGroups &g = r.groups;
    if (r.type == "LWPOLYLINE") {
        // Its vertices have the polyline's elevation; so do their images.
        const double elevation = valueOf(g, 38, 0);
        transformGroups(g, *roles, plane, elevation);
        setValue(g, 38, plane.point({0, 0, elevation}).z, 0, 70);
    } else if (r.type == "POLYLINE") {
        const double elevation = valueOf(g, 30, 0); // of the point 0,0,elevation that stands for it
        transformGroups(g, *roles, plane, elevation);
        setValue(g, 30, plane.point({0, 0, elevation}).z, 0);
    } else {
        // Scales the file left at 1 scale too: given their value before the rest is mapped.
        if (r.type == "INSERT") {
            const double s = plane.space.s, sz = s * plane.space.sign;
            const bool x = indexOf(g, 41) >= 0, y = indexOf(g, 42) >= 0, z = indexOf(g, 43) >= 0;
            if (!x)
                setValue(g, 41, 1, 0, 2);
            if (!y)
                setValue(g, 42, 1, 0, 41);
            if (!z)
                setValue(g, 43, 1, 0, 42);
            transformGroups(g, *roles, plane, valueOf(g, 30, 0));
            // Those still at 1 go back to being left out.
            for (const auto &[code, given, value] : {std::tuple{41, x, s}, std::tuple{42, y, s}, std::tuple{43, z, sz}})
                if (!given && value == 1)
                    g.erase(g.begin() + indexOf(g, code));
        } else {
            transformGroups(g, *roles, plane, r.type == "VERTEX" && indexOf(g, 30) < 0 ? elevation : valueOf(g, 30, 0));
        }
    }
    if (r.type != "VERTEX" && r.type != "SEQEND")
        setNormal(g, plane.to.n);
}

// What the view draws of it, as the plan sees the image: an affine map of the plan, not made readable.
void transformPart(Entity &part, const Transform2D &t) {
    const double s = t.scaleFactor(), sign = t.isMirror() ? -1 : 1;
    if (auto *text = part.as<TextGeom>()) {
        const QPointF align = t.map(text->alignPoint());
        text->position = t.map(text->position);
        text->setAlignPoint(align);
        text->rotation = t.mapAngle(text->rotation);
        text->height *= s;
        if (sign < 0) { // the glyphs' Y axis turns over
            text->setGeneration(text->generation() ^ 4);
            text->setOblique(-text->oblique());
        }
    } else if (auto *m = part.as<MTextGeom>()) {
        m->position = t.map(m->position);
        m->setRotation(t.mapAngle(m->rotation()));
        m->scaleSizes(s);
        if (sign < 0)
            m->setMirrored(!m->mirrored());
    } else if (auto *insert = part.as<InsertGeom>()) {
        insert->position = t.map(insert->position);
        insert->rotation = t.mapAngle(insert->rotation);
        insert->scaleX *= s;
        insert->scaleY *= s * sign;
        insert->shear *= sign;
        insert->columnSpacing *= s;
        insert->rowSpacing *= s * sign;
    } else {
        transformEntity(part, t); // lines, ellipses, polylines, solids and hatches map exactly
    }
}

} // namespace

bool isOutOfPlanKind(const std::string &kind) {
    return std::any_of(std::begin(kKinds), std::end(kKinds), [&](const char *k) { return kind == k; });
}

bool isOutOfPlan(const RawRecord &record) {
    if (!isOutOfPlanKind(record.type) || (indexOf(record.groups, 210) < 0 && indexOf(record.groups, 220) < 0))
        return false;
    const Vec3 n = normalOf(record.groups);
    return n.length() > 0 && !isPlanNormal(n);
}

Status outOfPlanTransformability(const RawGeom &raw) {
    if (raw.kind == QLatin1String("HATCH") || raw.kind == QLatin1String("DIMENSION"))
        return Status::failure(QStringLiteral("%1 不在平面视图中，不能变换").arg(raw.kind));
    return Status::success();
}

void transformOutOfPlan(RawGeom &raw, const Transform2D &t) {
    auto records = std::make_shared<std::vector<RawRecord>>(*raw.records);
    const Space space(t);
    const RawGroups &head = records->front().groups;
    const PlaneMap entity(space, Ocs::of(normalOf(head)));
    const double elevation = valueOf(head, 30, 0); // a polyline's
    for (RawRecord &r : *records) {
        // Vertices lie in their polyline's plane; an attribute has its own.
        const bool own = r.type != "VERTEX" && r.type != "SEQEND" && &r != &records->front();
        if (own)
            transformRecord(r, PlaneMap(space, Ocs::of(normalOf(r.groups))), 0);
        else
            transformRecord(r, entity, elevation);
    }
    raw.records = std::move(records);
    for (Entity &part : raw.display)
        transformPart(part, t);
}

} // namespace cad
