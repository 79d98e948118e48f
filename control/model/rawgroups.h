#pragma once

// What the engine keeps of a drawing file without interpreting it: DXF groups as read, so that a save
// writes them back. Texts among them are held as UTF-8 (whatever the file's code page was); handles,
// numbers and binary data keep their characters.

#include "handleset.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace cad {

struct RawGroup {
    int code = 0;
    std::string value;
};
using RawGroups = std::vector<RawGroup>;

// One object of the file: its type ("0" group) and the groups that follow it.
struct RawRecord {
    std::string type;
    RawGroups groups;
};

// True for the group codes whose values are texts of the drawing (decoded and re-encoded, unlike
// handles, numbers and binary chunks).
bool isTextGroupCode(int code);
// True for the group codes that hold a handle of another object.
bool isHandleGroupCode(int code);
// A numeric group's value as drawn: 0 when it holds no number or a non-finite one.
double finiteGroupReal(const std::string &value);

// What an entity carries besides its geometry: its handle in the file it came from, its application
// data ("102" groups: extension dictionary, reactors) and its extended data (1001 and later). It stays
// with the entity through edits that keep the entity; a copy may not keep the handle (the writer gives
// duplicates a new one and drops their application data).
struct EntityKeep {
    std::string handle;
    RawGroups appData;
    RawGroups xdata;
    // The handles its vertices, attributes and end mark had, in file order: a save without edits gives
    // them the same handles again.
    std::vector<unsigned long> parts;
    // Groups of its own kind the engine reads but does not model (a line's Z, a circle's thickness, an
    // insert's Z scale, a hatch's associativity, ...), as read and only where they differ from what the
    // writer would write without them: written back in their place (see dxfentityfields.h).
    RawGroups fields;
    bool isEmpty() const {
        return handle.empty() && appData.empty() && xdata.empty() && parts.empty() && fields.empty();
    }
};

// What a layer, text style or block record carries besides what the engine models: its handle in the
// file it came from, its application data (extension dictionary, reactors), the groups of its own the
// engine does not interpret (plot style and material handles, a block's units, insertability,
// explodability and preview) and its extended data (a layer's description, other applications' data).
// It stays with the record through edits and renames and is written back in place on save.
struct RecordKeep {
    std::string handle;
    RawGroups appData;
    RawGroups groups;
    RawGroups xdata;
    int flags = 0; // bits of group 70 the engine does not model (a layer frozen in new viewports, ...)
    bool has(int code) const { return find(code) != nullptr; }
    const std::string *find(int code) const {
        for (const RawGroup &g : groups)
            if (g.code == code)
                return &g.value;
        return nullptr;
    }
};

// One variable of a file's header: its name ("$DIMSCALE") and the groups that give its value (a point's
// 10, 20 and 30, a handle, a text).
struct HeaderVariable {
    std::string name;
    RawGroups groups;
    bool operator==(const HeaderVariable &o) const {
        if (name != o.name || groups.size() != o.groups.size())
            return false;
        for (size_t i = 0; i < groups.size(); ++i)
            if (groups[i].code != o.groups[i].code || groups[i].value != o.groups[i].value)
                return false;
        return true;
    }
};

// What the drawing file held that the engine does not model, written back in place on save.
struct DrawingKeep {
    std::vector<RawRecord> classes; // CLASSES section
    // Entries of VPORT, VIEW, UCS, APPID, DIMSTYLE, unnamed (shape file) STYLE and block records without
    // a block definition, with handles.
    std::map<std::string, std::vector<RawRecord>> tables;
    std::vector<RawRecord> objects;               // OBJECTS, less the layouts the engine writes itself
    // "LAYER\tname" (case-folded) -> handle; "TABLE\tLAYER"; "BLOCK\tname" and "ENDBLK\tname" for the
    // brackets of each block (a save without edits writes the same handles again)
    std::unordered_map<std::string, std::string> handles;
    std::string rootDictionary, layoutDictionary; // handles, empty when the file had none
    HandleSet fileHandles;                        // every handle the file defined
    // The block records of layouts (by case-folded name): layouts are no blocks in the model.
    std::map<std::string, RecordKeep> layoutRecords;
    // The LAYOUT objects (by case-folded layout name): their handles, extension dictionaries and plot
    // settings; the engine writes their names, tab orders and block records itself.
    std::map<std::string, RawRecord> layouts;
    unsigned long handseed = 0; // $HANDSEED as the file gave it (0: none)
    // The header's variables in file order, texts in UTF-8; its $ACADVER; and the current dimension
    // style as header variables once the file was read: while the style stays so, the file's own
    // dimension variables are written back (they may override the style).
    std::vector<HeaderVariable> header;
    std::string version;
    std::vector<HeaderVariable> headerDimensions;

    std::string handle(const std::string &table, const std::string &foldedName) const {
        auto it = handles.find(table + '\t' + foldedName);
        return it == handles.end() ? std::string() : it->second;
    }
};

} // namespace cad
