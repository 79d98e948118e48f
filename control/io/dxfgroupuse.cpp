#include "dxfgroupuse.h"

#include "dxfentityfields.h"

#include <array>
#include <initializer_list>
#include <limits>
#include <unordered_map>
#include <vector>

namespace cad {

namespace {

constexpr int kCodes = 1072; // group codes run from 0 to 1071

using Uses = std::array<unsigned char, kCodes>;

// The codes read from every entity kind the engine reads: handle, owner, subclass markers, paper space,
// the common properties (layer, linetype, colour, true colour, lineweight, linetype scale, visibility)
// and the extrusion.
constexpr std::initializer_list<int> kEntityCodes = {5,   330, 100, 67, 8,   6,   62,
                                                     420, 370, 48,  60, 210, 220, 230};
// TEXT, ATTDEF and ATTRIB: position, alignment point, height, text, rotation, width, slant, style,
// generation, alignments, tag, flags, prompt.
constexpr std::initializer_list<int> kTextCodes = {10, 20, 11, 21, 40, 1, 50, 41, 51,
                                                   7,  71, 72, 73, 74, 2, 70, 3};
// ATTRIB and ATTDEF besides: field length and lock (kept with an attribute in a plane that is not the
// plan's).
constexpr std::initializer_list<int> kAttributeCodes = {10, 20, 11, 21, 40, 1, 50, 41, 51, 7,
                                                        71, 72, 73, 74, 2,  70, 3, 280};

// What the engine's readers take of each entity kind it reads: `firstOrLast`, codes of which one value
// is read; `every`, codes all of whose values are read in order. Kinds not listed are kept whole.
// A reader that starts taking another code needs it in its row here: a code missing from the row is
// dropped before any reader sees it.
struct KindCodes {
    const char *kind;
    std::initializer_list<int> firstOrLast;
    std::initializer_list<int> every;
};

const KindCodes kReadKinds[] = {
    {"LINE", {10, 20, 11, 21}, {}},
    {"POINT", {10, 20}, {}},
    // A circle or arc of radius 0 is kept as read: every group a sound one holds is held.
    {"CIRCLE", {10, 20, 30, 39, 40}, {100}},
    {"ARC", {10, 20, 30, 39, 40, 50, 51}, {100}},
    // An entity in a plane that is not the plan's is kept whole as read: its kind holds every code it has
    // (an insert's attributes-follow flag, an ellipse's tilted axis, ...).
    {"ELLIPSE", {10, 20, 11, 21, 31, 40, 41, 42}, {}},
    {"INSERT", {66, 2, 10, 20, 41, 42, 50, 70, 71, 44, 45}, {}},
    {"LWPOLYLINE", {90, 70, 43, 38}, {10, 20, 40, 41, 42}},
    {"DIMENSION",
     {70, 2,  3,  10, 20, 11, 21, 12, 22, 32, 13, 23, 14, 24, 15,
      25, 16, 26, 50, 51, 52, 40, 41, 42, 53, 71, 72, 1,  280},
     {}},
    {"TEXT", kTextCodes, {}},
    {"ATTDEF", kAttributeCodes, {}},
    {"ATTRIB", kAttributeCodes, {}},
    // Its own groups, then after 101 the embedded object's column settings; the text comes in chunks.
    {"MTEXT", {10, 20, 11, 21, 40, 41, 42, 43, 44, 45, 46, 50, 71, 72, 7, 1, 101}, {3}},
    // Kinds dxflib reads from its own copy of the groups: what the importer adds to them. A spline holds
    // every group: one whose points leave the plan's level is kept as read.
    {"SPLINE", {70, 71, 72, 73, 74, 42, 43, 44, 12, 22, 32, 13, 23, 33}, {10, 20, 30, 11, 21, 31, 40, 41}},
    {"SOLID", {10, 20, 11, 21, 12, 22, 13, 23}, {}},
    {"LEADER", {3}, {}},
    {"BLOCK", {2, 4}, {}},
    {"ENDBLK", {}, {}},
    {"ENDSEC", {}, {}},
    {"EOF", {}, {}},
};

Uses usesOf(std::initializer_list<int> firstOrLast, std::initializer_list<int> every) {
    Uses uses{};
    for (int code : firstOrLast)
        uses[size_t(code)] = static_cast<unsigned char>(DxfGroupUse::Held::FirstOrLast);
    for (int code : every)
        uses[size_t(code)] = static_cast<unsigned char>(DxfGroupUse::Held::Yes);
    return uses;
}

const std::unordered_map<std::string, Uses> &readKinds() {
    static const std::unordered_map<std::string, Uses> kinds = [] {
        std::unordered_map<std::string, Uses> map;
        const auto held = [](Uses &uses, int code, DxfGroupUse::Held how) {
            if (uses[size_t(code)] == 0)
                uses[size_t(code)] = static_cast<unsigned char>(how);
        };
        for (const KindCodes &k : kReadKinds) {
            Uses uses = usesOf(k.firstOrLast, k.every);
            for (int code : embeddedObjectCodes(k.kind))
                held(uses, code, DxfGroupUse::Held::FirstOrLast);
            if (embeddedObjectCodes(k.kind).size() != 0) // a height for every column
                uses[46] = static_cast<unsigned char>(DxfGroupUse::Held::Yes);
            for (int code : kEntityCodes)
                held(uses, code, DxfGroupUse::Held::FirstOrLast);
            for (int code : fieldCodes(k.kind))
                held(uses, code, DxfGroupUse::Held::FirstOrLast);
            map.emplace(k.kind, uses);
        }
        return map;
    }();
    return kinds;
}

// A section's start: its name (the header's variables are read by dxflib from its own copy).
const Uses kSectionStart = usesOf({2}, {});
// Anything outside the drawing's sections (an unknown section's objects): only the handle, so that a
// save gives no new object a handle the file used.
const Uses kElsewhere = usesOf({5, 105}, {});

} // namespace

void DxfGroupUse::start(const std::string &type, Part part) {
    m_placer = GroupPlacer();
    m_uses = nullptr;
    m_extras = true;
    m_applicationNamed = false;
    m_namelessGroups = 0;
    switch (part) {
    case Part::Kept:
        return;
    case Part::Drawing: {
        const auto &kinds = readKinds();
        const auto it = kinds.find(type);
        if (it != kinds.end())
            m_uses = it->second.data();
        return;
    }
    case Part::SectionStart:
        m_uses = kSectionStart.data();
        m_extras = false;
        return;
    case Part::Elsewhere:
        m_uses = kElsewhere.data();
        m_extras = false;
        return;
    }
}

DxfGroupUse::Held DxfGroupUse::use(int code) const {
    if (code < 0 || code >= kCodes)
        return Held::No;
    return static_cast<Held>(m_uses[code]);
}

DxfGroupUse::Held DxfGroupUse::take(int code, const std::string &value) {
    if (!m_uses)
        return Held::Yes;
    const GroupPlacer::Place place = m_placer.place(code, value);
    if (place == GroupPlacer::Own)
        return use(code);
    if (!m_extras)
        return Held::No;
    if (place == GroupPlacer::XData && code >= 1000 && !m_applicationNamed) {
        // Extended data belongs to the application its 1001 group names; groups before any name are
        // nobody's (other readers ignore them), so they are not kept.
        m_applicationNamed = code == 1001;
        if (!m_applicationNamed) {
            ++m_namelessGroups;
            return Held::No;
        }
    }
    return Held::Yes;
}

void DxfGroupUse::compact(RawObject &raw) const {
    if (!m_uses)
        return;
    constexpr size_t kNone = std::numeric_limits<size_t>::max();
    std::vector<size_t> first(kCodes, kNone), last(kCodes, kNone);
    std::vector<char> keep(raw.size(), 1);
    GroupPlacer placer;
    for (size_t i = 0; i < raw.size(); ++i) {
        const RawGroup &g = raw.at(i);
        if (placer.place(g) != GroupPlacer::Own || use(g.code) != Held::FirstOrLast)
            continue;
        const size_t code = size_t(g.code);
        if (first[code] == kNone) {
            first[code] = i;
            continue;
        }
        if (last[code] != kNone)
            keep[last[code]] = 0; // between the first and the new last: nobody looks at it
        last[code] = i;
    }
    raw.keepOnly(keep);
}

} // namespace cad
