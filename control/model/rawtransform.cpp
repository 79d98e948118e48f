/*
 * Moves entities kept as raw DXF groups, and the kept fields and extended data of modelled ones,
 * by rewriting the numbers inside their text values. A table of rules says for each record type
 * which codes are points, vectors or an angle, and mapPairs applies it to x/y pairs.
 * rawTransformability has to succeed before transformRaw, which reports no failure; both pass
 * entities out of the plan on to outofplan.h. transformKeep and transformSharedXData work apart
 * from that pair and share transformXData.
 */
#include "rawtransform.h"

#include "outofplan.h"

#include <QtMath>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace cad {

namespace {

// Which groups of a kind are points (x code; y is code + 10) and which are direction vectors.
// `similar`: every size in the kind is given by its points and vectors, so it may scale and mirror.
struct RawKindRule {
    const char *kind;
    std::initializer_list<int> points;
    std::initializer_list<int> vectors;
    bool similar;
    int angle; // a rotation angle in degrees, 0 = none
};

// A type without a row here makes rawTransformability refuse the whole entity. POLYLINE and SEQEND
// map nothing, yet need their rows because each record of an entity is looked up.
const RawKindRule kRules[] = {
    // A circle or arc of radius 0 (the reader keeps those as read): its centre moves, and with no
    // radius its angles show nothing.
    {"CIRCLE", {10}, {}, true, 0},
    {"ARC", {10}, {}, true, 0},
    {"3DFACE", {10, 11, 12, 13}, {}, true, 0},
    {"TRACE", {10, 11, 12, 13}, {}, true, 0},
    {"POLYLINE", {}, {}, true, 0},
    {"VERTEX", {10}, {}, true, 0},
    {"SEQEND", {}, {}, true, 0},
    {"MESH", {10}, {}, true, 0},
    {"SPLINE", {10, 11}, {12, 13}, true, 0},
    {"XLINE", {10}, {11}, true, 0},
    {"RAY", {10}, {11}, true, 0},
    {"IMAGE", {10}, {11, 12}, true, 0},
    {"WIPEOUT", {10}, {11, 12}, true, 0},
    {"OLE2FRAME", {10, 11}, {}, true, 0},
    {"MLINE", {10, 11}, {12, 13}, false, 0},
    {"ACAD_TABLE", {10}, {11}, false, 0},
    {"TOLERANCE", {10}, {11}, false, 0},
    {"SHAPE", {10}, {}, false, 50},
    {"MULTILEADER", {10, 12, 15, 110}, {11, 13, 111, 112}, false, 0},
    {"ARC_DIMENSION", {10, 11, 12, 13, 14, 15, 16, 17}, {}, false, 0},
    {"LARGE_RADIAL_DIMENSION", {10, 11, 12, 13, 14, 15, 16, 17}, {}, false, 0},
};

const RawKindRule *ruleFor(const std::string &kind) {
    for (const RawKindRule &r : kRules)
        if (kind == r.kind)
            return &r;
    return nullptr;
}

bool contains(std::initializer_list<int> list, int code) {
    for (int c : list)
        if (c == code)
            return true;
    return false;
}

double toReal(const std::string &s) {
    const char *b = s.data(), *e = b + s.size();
    while (b < e && (*b == ' ' || *b == '+'))
        ++b;
    double v = 0;
    std::from_chars(b, e, v);
    return v;
}

std::string fromReal(double v) {
    char buf[64];
    // Without a precision to_chars writes the shortest digits that read back as the same double,
    // with a decimal point whatever the locale.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Maps each x/y pair whose x code is in `points` (as points) or `vectors` (without translation).
void mapPairs(RawGroups &groups, std::initializer_list<int> points, std::initializer_list<int> vectors,
              const Transform2D &t) {
    for (size_t i = 0; i + 1 < groups.size(); ++i) {
        const int code = groups[i].code;
        const bool point = contains(points, code), vector = contains(vectors, code);
        // A pair counts only when y directly follows x; otherwise the groups stay as read. Z is
        // never touched. A move by (5, 0) turns a point's x of 3 into 8 but leaves a vector's x at
        // 3.
        if ((!point && !vector) || groups[i + 1].code != code + 10)
            continue;
        const QPointF p(toReal(groups[i].value), toReal(groups[i + 1].value));
        const QPointF q = point ? t.map(p) : t.mapVector(p);
        groups[i].value = fromReal(q.x());
        groups[i + 1].value = fromReal(q.y());
        ++i;
    }
}

bool hasPlainExtrusion(const RawGroups &groups) {
    // A record without these groups has the default normal (0, 0, 1) and passes. A normal of (0,
    // 0, -1) lies on the Z axis but does not pass, as z must be positive.
    double x = 0, y = 0, z = 1;
    for (const RawGroup &g : groups) {
        if (g.code == 210)
            x = toReal(g.value);
        else if (g.code == 220)
            y = toReal(g.value);
        else if (g.code == 230)
            z = toReal(g.value);
    }
    return std::abs(x) < 1e-9 && std::abs(y) < 1e-9 && z > 0;
}

} // namespace

Status rawTransformability(const RawGeom &raw, const Transform2D &t) {
    if (raw.records && !raw.records->empty() && isOutOfPlan(raw.records->front()))
        return outOfPlanTransformability(raw);
    const std::string kind = raw.kind.toStdString();
    const RawKindRule *rule = ruleFor(kind);
    if (!rule || !raw.records)
        return Status::failure(QStringLiteral("%1 不能移动或变换（引擎只保留它的数据）").arg(raw.kind));
    // Each record needs a rule and a plain normal of its own, such as the vertices that follow a
    // polyline, so that an entity is never moved in part.
    for (const RawRecord &r : *raw.records) {
        const RawKindRule *own = ruleFor(r.type);
        if (!own)
            return Status::failure(QStringLiteral("%1 不能移动或变换（引擎只保留它的数据）").arg(raw.kind));
        if (!hasPlainExtrusion(r.groups))
            return Status::failure(QStringLiteral("%1 不在平面视图中，不能变换").arg(raw.kind));
    }
    // The rule of the entity's kind decides here, not those of its records: a SPLINE may be scaled
    // by 2, a SHAPE may not. The tolerance lets rounding in a pure rotation's scale factor pass.
    if (!rule->similar && (std::abs(t.scaleFactor() - 1) > 1e-12 || t.isMirror()))
        return Status::failure(QStringLiteral("%1 只能移动和旋转").arg(raw.kind));
    return Status::success();
}

// Expects raw.records to be set and to hold at least one record, since the first is read without a
// check.
void transformRaw(RawGeom &raw, const Transform2D &t) {
    if (isOutOfPlan(raw.records->front())) {
        transformOutOfPlan(raw, t);
        return;
    }
    // The groups are changed in a copy that then replaces the pointer, so whoever else shares the
    // old records keeps them unchanged.
    auto records = std::make_shared<std::vector<RawRecord>>(*raw.records);
    for (RawRecord &r : *records) {
        const RawKindRule *rule = ruleFor(r.type);
        if (!rule)
            continue;
        mapPairs(r.groups, rule->points, rule->vectors, t);
        if (rule->angle) {
            for (RawGroup &g : r.groups)
                if (g.code == rule->angle)
                    g.value = fromReal(t.mapAngle(toReal(g.value)));
        }
    }
    raw.records = std::move(records);
    // What is drawn has to follow the same transform as the groups, or the view and the saved data
    // would drift apart.
    for (Entity &part : raw.display)
        transformEntity(part, t);
    for (RayLine &ray : raw.rays) {
        ray.base = t.map(ray.base);
        ray.direction = t.mapVector(ray.direction);
    }
}

void transformXData(RawGroups &xdata, const Transform2D &t) {
    // 1011 is a position and moves along; 1012 and 1013 are a displacement and a direction, so
    // translation leaves them alone. Of the plain numbers only 1041 and 1042 scale with the
    // drawing: a 1041 of 2.5 becomes 5 at factor 2, while a 1040 stays.
    mapPairs(xdata, {1011}, {1012, 1013}, t);
    for (RawGroup &g : xdata) {
        if (g.code == 1041 || g.code == 1042)
            g.value = fromReal(toReal(g.value) * t.scaleFactor());
    }
}

namespace {

// A multi-line text's kept fields: its defined height, then (after 101) the embedded object of its
// columns: the direction and insertion point again, and its widths and heights.
void transformMTextFields(RawGroups &fields, const Transform2D &t) {
    // Without a 101 group this stays at the end, so every field counts as lying before the
    // embedded object.
    size_t embedded = fields.size();
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].code == 101) {
            embedded = i;
            break;
        }
    for (size_t i = 0; i < fields.size(); ++i) {
        const int code = fields[i].code;
        if ((i < embedded && code == 46) || (i > embedded && code >= 40 && code <= 46))
            fields[i].value = fromReal(toReal(fields[i].value) * t.scaleFactor());
    }
    if (embedded < fields.size()) {
        // Mapped apart from the rest so that a 10 or 11 ahead of the marker is left alone. In the
        // embedded object 11 is the point and 10 the direction, the reverse of the usual roles.
        // mapPairs keeps the number of groups, so the tail fits back in place.
        RawGroups tail(fields.begin() + long(embedded), fields.end());
        mapPairs(tail, {11}, {10}, t);
        std::copy(tail.begin(), tail.end(), fields.begin() + long(embedded));
    }
}

void transformFields(RawGroups &fields, EntityType type, const Transform2D &t) {
    switch (type) {
    case EntityType::Line:
    case EntityType::Point:
        mapPairs(fields, {}, {210}, t); // the direction of its thickness
        break;
    case EntityType::Leader:
        mapPairs(fields, {}, {210, 211, 212, 213}, t);
        break;
    case EntityType::Hatch:
        // Drops the associativity flag, the count of source boundary objects and their handles:
        // once transformed, the hatch is no longer tied to the objects it was made from.
        fields.erase(std::remove_if(fields.begin(), fields.end(),
                                    [](const RawGroup &g) { return g.code == 71 || g.code == 97 || g.code == 330; }),
                     fields.end());
        mapPairs(fields, {10}, {}, t); // seed points
        break;
    case EntityType::MText:
        transformMTextFields(fields, t);
        break;
    default:
        break;
    }
}

} // namespace

void transformKeep(EntityKeepRef &keep, EntityType type, const Transform2D &t) {
    if (keep.xdata().empty() && keep.fields().empty())
        return;
    // Edits a copy of the whole value and assigns it back; the handle, application data and part
    // handles pass through unchanged.
    EntityKeep changed = keep.value();
    transformXData(changed.xdata, t);
    transformFields(changed.fields, type, t);
    keep = std::move(changed);
}

void transformSharedXData(std::shared_ptr<const RawGroups> &xdata, const Transform2D &t) {
    if (!xdata)
        return;
    // Extended data with nothing to transform keeps its pointer, so it stays shared and is not
    // copied. These codes must cover those transformXData changes; one missing here would be
    // skipped whenever it occurs alone.
    const bool moves = std::any_of(xdata->begin(), xdata->end(), [](const RawGroup &g) {
        return (g.code >= 1011 && g.code <= 1013) || g.code == 1041 || g.code == 1042;
    });
    if (!moves)
        return;
    auto copy = std::make_shared<RawGroups>(*xdata);
    transformXData(*copy, t);
    xdata = std::move(copy);
}

} // namespace cad
