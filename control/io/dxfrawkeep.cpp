/*
 * Sorts the raw groups of a DXF object into what the engine reads itself and what must be carried
 * along unchanged, so that the rest is not lost. Table records go through recordKeepOf, and
 * entities through entityKeepOf, which gathers handle, extended data, application data and extra
 * fields. entityRecordOf and recordOf instead turn an object into a plain list of groups. Text is
 * decoded on the way in all of these paths, and a GroupPlacer, which is fed the groups in file
 * order, separates application and extended data from the object's own groups in the keeps.
 */
#include "dxfrawkeep.h"

#include "dxfentityfields.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace cad {

namespace {

RawGroup decoded(const RawGroup &g, const DxfTextCodec &codec) {
    if (!isTextGroupCode(g.code) || codec.isUtf8())
        return g;
    return RawGroup{g.code, keptUtf8(codec.decode(g.value))};
}

// The unsigned char parameter matters: toupper on a negative char is undefined.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

bool isCommonProperty(int code) {
    return code == 8 || code == 6 || code == 62 || code == 420 || code == 370 || code == 48 || code == 60 ||
           code == 67;
}

// The groups of a table record that the engine reads into its model and writes itself.
bool isModelledRecordGroup(const std::string &type, int code) {
    static const std::map<std::string, std::set<int>> modelled = {
        {"LAYER", {2, 70, 62, 420, 6, 290, 370}},
        {"STYLE", {2, 70, 40, 41, 50, 71, 3, 4}},
        {"DIMSTYLE", {2, 70, 40, 41, 42, 44, 73, 74, 77, 140, 144, 147, 179, 271, 277, 340}},
        {"BLOCK_RECORD", {2, 340}},
    };
    const auto it = modelled.find(type);
    return it != modelled.end() && it->second.count(code) != 0;
}

// The bits of a record's group 70 the engine models (a layer's frozen and locked flags).
int modelledFlags(const std::string &type) {
    return type == "LAYER" ? (1 | 4) : ~0;
}

} // namespace

// Returns null when there is nothing to keep; a handle alone is enough for a record.
std::shared_ptr<const RecordKeep> recordKeepOf(const RawObject &raw, const DxfTextCodec &codec) {
    RecordKeep keep;
    keep.handle = handleOf(raw);
    const std::string &type = raw.type();
    GroupPlacer placer;
    bool ownerSeen = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        const RawGroup &g = raw.at(i);
        const GroupPlacer::Place place = placer.place(g);
        if (place == GroupPlacer::XData) {
            keep.xdata.push_back(decoded(g, codec));
        } else if (place == GroupPlacer::AppData) {
            // Tested before the owner, so that a 330 inside application data is neither taken for
            // the owner nor uses up ownerSeen.
            keep.appData.push_back(decoded(g, codec));
        } else if (g.code == 330 && !ownerSeen) {
            ownerSeen = true; // the owner (written anew); a 330 after the first subclass is data
        } else if (g.code == 100) {
            ownerSeen = true;
        } else if (g.code == 70 && modelledFlags(type) != ~0) {
            // Keeps just the bits the model lacks: a layer with 70 = 69 (64 + 4 + 1) leaves 64
            // here, as frozen and locked come from the model.
            keep.flags = int(RawObject::toInteger(g.value)) & ~modelledFlags(type);
        } else if (g.code != 5 && !(g.code == 105 && type == "DIMSTYLE") && g.code != 100 &&
                   !isModelledRecordGroup(type, g.code)) {
            keep.groups.push_back(decoded(g, codec));
        }
    }
    if (keep.appData.empty() && keep.groups.empty() && keep.xdata.empty() && keep.flags == 0 &&
        keep.handle.empty())
        return nullptr;
    return std::make_shared<const RecordKeep>(std::move(keep));
}

// A DIMSTYLE has its handle in group 105, with 5 as the fallback. The result is upper case, so
// handles differing only in case compare equal, and empty when there is none.
std::string handleOf(const RawObject &raw) {
    const std::string *h = raw.find(raw.type() == "DIMSTYLE" ? 105 : 5);
    if (!h)
        h = raw.find(5);
    return h ? upper(*h) : std::string();
}

namespace {

EntityKeep keepOf(const RawObject &raw, const DxfTextCodec &codec) {
    EntityKeep keep;
    keep.handle = handleOf(raw);
    // Counted first: what is kept takes no more room than it needs (extended data may be long).
    size_t xdata = 0, appData = 0;
    GroupPlacer counter;
    for (size_t i = 0; i < raw.size(); ++i) {
        const GroupPlacer::Place place = counter.place(raw.at(i));
        xdata += place == GroupPlacer::XData;
        appData += place == GroupPlacer::AppData;
    }
    keep.xdata.reserve(xdata);
    keep.appData.reserve(appData);
    // A fresh placer, because the counting pass has already moved the first one's state to the end
    // of the object.
    GroupPlacer placer;
    for (size_t i = 0; i < raw.size(); ++i) {
        const RawGroup &g = raw.at(i);
        const GroupPlacer::Place place = placer.place(g);
        if (place == GroupPlacer::XData)
            keep.xdata.push_back(decoded(g, codec));
        else if (place == GroupPlacer::AppData)
            keep.appData.push_back(decoded(g, codec));
    }
    keep.fields = entityFields(raw, codec);
    return keep;
}

} // namespace

EntityKeepRef entityKeepOf(const RawObject &raw, const DxfTextCodec &codec) {
    EntityKeep keep = keepOf(raw, codec);
    if (keep.isEmpty())
        return nullptr;
    return EntityKeepRef(std::move(keep));
}

std::shared_ptr<const RawGroups> xdataOf(const RawObject &raw, const DxfTextCodec &codec) {
    EntityKeep keep = keepOf(raw, codec);
    if (keep.xdata.empty())
        return nullptr;
    return std::make_shared<const RawGroups>(std::move(keep.xdata));
}

// With `main`, leaves out what is held elsewhere: extended data and the common properties. Without
// it those stay in the record, but handle, owner and application data are dropped either way. A
// main LINE with 5, 330, 100 AcDbEntity, 8, 100 AcDbLine, 10 yields 100 AcDbLine, 10.
RawRecord entityRecordOf(const RawObject &raw, const DxfTextCodec &codec, bool main) {
    RawRecord record;
    record.type = raw.type();
    size_t own = 0; // the groups before the extended data: a few more than it takes (handle, owner, ...)
    while (own < raw.size() && !(main && raw.at(own).code >= 1000))
        ++own;
    record.groups.reserve(own);
    bool ownerSeen = false, inAppData = false, inEntityPart = true;
    for (size_t i = 0; i < raw.size(); ++i) {
        const RawGroup &g = raw.at(i);
        if (g.code >= 1000 && main)
            break; // extended data: kept with the entity
        if (g.code == 102 || inAppData) {
            // An opening 102 has a value starting with a brace; any other 102 closes the group.
            // Both markers go with their contents.
            if (g.code == 102)
                inAppData = !g.value.empty() && g.value[0] == '{';
            continue;
        }
        if (g.code == 5)
            continue;
        if (g.code == 330 && !ownerSeen) {
            ownerSeen = true;
            continue;
        }
        if (g.code == 100)
            ownerSeen = true; // the owner comes before the first subclass, if at all: a later 330 is data
        if (main && g.code == 100) {
            if (g.value == "AcDbEntity")
                continue;
            // From the first other subclass on, codes such as 62 or 70 belong to the entity's own
            // data and are kept. In an object without subclass markers this is never reached, so
            // common codes are dropped throughout.
            inEntityPart = false;
        }
        if (main && inEntityPart && isCommonProperty(g.code))
            continue;
        record.groups.push_back(decoded(g, codec));
    }
    return record;
}

// Keeps every group in order, including handle, owner, application data and extended data, unlike
// entityRecordOf.
RawRecord recordOf(const RawObject &raw, const DxfTextCodec &codec) {
    RawRecord record;
    record.type = raw.type();
    record.groups.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i)
        record.groups.push_back(decoded(raw.at(i), codec));
    return record;
}

} // namespace cad
