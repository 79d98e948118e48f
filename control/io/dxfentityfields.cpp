#include "dxfentityfields.h"

#include "dxfrawkeep.h"

#include <cmath>
#include <limits>

namespace cad {

namespace {

constexpr double kAny = std::numeric_limits<double>::quiet_NaN(); // every value is kept
// Every value is kept, and a file that gives none keeps that too (an empty value): readers assume
// other defaults than the writer writes for a new entity.
constexpr double kAsGiven = std::numeric_limits<double>::infinity();

// A field and the value the writer writes (or that readers assume) without it.
struct Field {
    int code;
    double fallback;
};

// Per kind: its fields in the order they are written back, and whether a line-like kind keeps its
// extrusion (210/220/230) among them. The Z of a point (30..37) is written with its point; the rest
// where the entity's own groups end (see DxfEntityWriter).
struct KindFields {
    const char *kind;
    std::initializer_list<int> codes;
    std::initializer_list<Field> fields;
    bool extrusion;
};

const KindFields kKinds[] = {
    {"LINE", {30, 31, 39}, {{30, 0}, {31, 0}, {39, 0}}, true},
    {"POINT", {30, 39}, {{30, 0}, {39, 0}}, true},
    {"CIRCLE", {30, 39}, {{30, 0}, {39, 0}}, false},
    {"ARC", {30, 39}, {{30, 0}, {39, 0}}, false},
    {"ELLIPSE", {30}, {{30, 0}}, false},
    {"INSERT", {30, 43}, {{30, 0}, {43, 1}}, false},
    // Group 70 beyond the closed bit: linetype generation (128) and the rest as read.
    {"LWPOLYLINE", {39, 70}, {{39, 0}}, false},
    // Of group 70 only linetype generation: the other bits describe vertices the engine does not keep.
    {"POLYLINE", {39, 70}, {{39, 0}}, false},
    {"TEXT", {30, 31, 39}, {{30, 0}, {31, 0}, {39, 0}}, false},
    {"ATTDEF", {30, 31, 39}, {{30, 0}, {31, 0}, {39, 0}}, false},
    {"ATTRIB", {30, 31, 39}, {{30, 0}, {31, 0}, {39, 0}}, false},
    // Line spacing style (2 exact), background fill and frame (90, its colour, scale, transparency),
    // defined height.
    {"MTEXT",
     {30, 73, 90, 63, 45, 421, 431, 441, 46},
     {{30, 0}, {73, 1}, {90, 0}, {63, kAny}, {45, kAny}, {421, kAny}, {431, kAny}, {441, kAny}, {46, kAny}},
     false},
    // The Z of each definition point.
    {"DIMENSION", {30, 31, 33, 34, 35, 36}, {{30, 0}, {31, 0}, {33, 0}, {34, 0}, {35, 0}, {36, 0}}, false},
    // Annotation type, hook line direction and flag, colour, the annotation, the horizontal direction and
    // the block and annotation offsets.
    {"LEADER",
     {73, 74, 75, 77, 340, 211, 221, 231, 212, 222, 232, 213, 223, 233},
     {{73, kAsGiven},
      {74, kAsGiven},
      {75, kAsGiven},
      {77, kAny},
      {340, kAny},
      {211, kAny},
      {221, kAny},
      {231, kAny},
      {212, kAny},
      {222, kAny},
      {232, kAny},
      {213, kAny},
      {223, kAny},
      {233, kAny}},
     true},
    {"SOLID", {30, 31, 32, 33, 39}, {{30, 0}, {31, 0}, {32, 0}, {33, 0}, {39, 0}}, false},
};

const KindFields *kindFields(const std::string &kind) {
    for (const KindFields &k : kKinds)
        if (kind == k.kind)
            return &k;
    return nullptr;
}

bool isDefault(const std::string &value, double fallback) {
    if (std::isnan(fallback) || std::isinf(fallback))
        return false;
    return RawObject::toReal(value, fallback + 1) == fallback;
}

// The last value of each code among the object's own groups before `end` (the last counts, as with
// dxflib's reading); one pass over them.
class OwnValues {
  public:
    OwnValues(const RawObject &raw, size_t end) {
        GroupPlacer placer;
        for (size_t i = 0; i < end; ++i) {
            const RawGroup &g = raw.at(i);
            if (placer.place(g) != GroupPlacer::Own)
                continue;
            Slot *slot = nullptr;
            for (int k = 0; k < m_count && !slot; ++k)
                if (m_slots[k].code == g.code)
                    slot = &m_slots[k];
            if (slot)
                slot->value = &g.value;
            else if (m_count < kMost)
                m_slots[m_count++] = Slot{g.code, &g.value};
        }
    }
    // Null when none.
    const std::string *find(int code) const {
        for (int i = 0; i < m_count; ++i)
            if (m_slots[i].code == code)
                return m_slots[i].value;
        return nullptr;
    }

  private:
    struct Slot {
        int code = -1;
        const std::string *value = nullptr;
    };
    static constexpr int kMost = 64; // an entity's own codes; any beyond are no fields' (junk is not held)
    Slot m_slots[kMost];
    int m_count = 0;
};

RawGroup keptGroup(int code, const std::string &value, const DxfTextCodec &codec) {
    if (isTextGroupCode(code) && !codec.isUtf8())
        return RawGroup{code, keptUtf8(codec.decode(value))};
    return RawGroup{code, value};
}

} // namespace

std::initializer_list<int> fieldCodes(const std::string &kind) {
    const KindFields *k = kindFields(kind);
    return k ? k->codes : std::initializer_list<int>{};
}

std::initializer_list<int> embeddedObjectCodes(const std::string &kind) {
    // 70, the direction and insertion point again, the widths and heights, the column type, count,
    // width, gutter, auto height and flow, and a height per column (every one of them).
    static const std::initializer_list<int> mtext = {70, 10, 20, 30, 11, 21, 31, 40, 41, 42,
                                                     43, 71, 72, 44, 45, 73, 74, 46};
    return kind == "MTEXT" ? mtext : std::initializer_list<int>{};
}

RawGroups entityFields(const RawObject &raw, const DxfTextCodec &codec) {
    RawGroups out;
    const KindFields *k = kindFields(raw.type());
    if (!k)
        return out;
    // A multi-line text's own groups end where its embedded object begins.
    size_t end = raw.size();
    const bool mtext = raw.type() == "MTEXT";
    for (size_t i = 0; mtext && i < raw.size(); ++i)
        if (raw.at(i).code == 101) {
            end = i;
            break;
        }
    const OwnValues own(raw, end);
    for (const Field &f : k->fields) {
        const std::string *v = own.find(f.code);
        if (v && !v->empty() && !isDefault(*v, f.fallback))
            out.push_back(keptGroup(f.code, *v, codec));
        else if (!v && std::isinf(f.fallback))
            out.push_back(RawGroup{f.code, std::string()});
    }
    if (raw.type() == "LWPOLYLINE" || raw.type() == "POLYLINE") {
        const std::string *v = own.find(70);
        const long flags = v ? RawObject::toInteger(*v) : 0;
        const long kept = raw.type() == "LWPOLYLINE" ? (flags & ~1L) : (flags & 128L);
        if (kept)
            out.push_back(RawGroup{70, std::to_string(kept)});
    }
    if (k->extrusion) {
        const std::string *x = own.find(210), *y = own.find(220), *z = own.find(230);
        const bool plain = (!x || RawObject::toReal(*x) == 0) && (!y || RawObject::toReal(*y) == 0) &&
                           (!z || RawObject::toReal(*z, 1) == 1);
        if (!plain) {
            out.push_back(RawGroup{210, x ? *x : std::string("0.0")});
            out.push_back(RawGroup{220, y ? *y : std::string("0.0")});
            out.push_back(RawGroup{230, z ? *z : std::string("1.0")});
        }
    }
    if (mtext && end < raw.size()) {
        // The embedded object (columns, R2018) as read, up to the extended data.
        GroupPlacer placer;
        for (size_t i = 0; i < end; ++i)
            placer.place(raw.at(i));
        for (size_t i = end; i < raw.size(); ++i) {
            const RawGroup &g = raw.at(i);
            if (placer.place(g) != GroupPlacer::Own)
                break;
            out.push_back(keptGroup(g.code, g.value, codec));
        }
    }
    return out;
}

} // namespace cad
