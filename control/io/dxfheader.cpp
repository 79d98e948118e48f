/*
 * Gathers a drawing's header variables under fixed caps and writes them back merged with the
 * values the engine computes. take() collects groups under the name that a code 9 group opened,
 * and finish() moves out the variables that have a value. For writing, engineVariables() gives
 * each engine value a role, and writeDxfHeader() puts version and code page first, then the file's
 * variables in their order, then the engine's that are still unwritten. Names are matched in upper
 * case on both sides, so their spelling in the file does not matter.
 */
#include "dxfheader.h"

#include "dxfentitywriter.h"

#include <QtGlobal>
#include <algorithm>
#include <cctype>
#include <cstring>

namespace cad {

namespace {

// toupper() is undefined for negative values, so the lambda takes unsigned char to keep bytes
// above 0x7F valid.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

// These two names come once for each property, so take() must not let a repeat replace the first
// one.
bool isCustomProperty(const std::string &upperName) {
    return upperName == "$CUSTOMPROPERTYTAG" || upperName == "$CUSTOMPROPERTY";
}

// R12 kept these in the header; from R2000 on they live in the viewports or the user's settings, and a
// reader of a later version does not know them.
bool isR12Only(const std::string &upperName) {
    static const char *const names[] = {"$ATTDIA",   "$ATTREQ",    "$AXISMODE",    "$AXISUNIT", "$BLIPMODE",
                                        "$COORDS",   "$DRAGMODE",  "$FASTZOOM",    "$FLATLAND", "$GRIDMODE",
                                        "$GRIDUNIT", "$HANDLING",  "$OSMODE",      "$SNAPANG",  "$SNAPBASE",
                                        "$SNAPMODE", "$SNAPSTYLE", "$SNAPISOPAIR", "$SNAPUNIT", "$VIEWCTR",
                                        "$VIEWDIR",  "$VIEWSIZE"};
    return std::any_of(std::begin(names), std::end(names), [&](const char *n) { return upperName == n; });
}

HeaderVariable variable(const char *name, std::initializer_list<RawGroup> groups) {
    return HeaderVariable{name, RawGroups(groups)};
}
HeaderVariable real(const char *name, double value) {
    return variable(name, {{40, DxfMemoryWriter::realText(value)}});
}
HeaderVariable integer(const char *name, int code, int value) {
    return variable(name, {{code, std::to_string(value)}});
}
HeaderVariable text(const char *name, int code, const QString &value) {
    return variable(name, {{code, keptUtf8(value)}});
}
HeaderVariable point(const char *name, double x, double y) {
    return variable(name, {{10, DxfMemoryWriter::realText(x)},
                           {20, DxfMemoryWriter::realText(y)},
                           {30, DxfMemoryWriter::realText(0)}});
}

// A variable the engine writes: its value replaces the file's (Owned), or stands in only where the
// file gave none (Default).
struct EngineVariable {
    enum Role { Owned, Default };
    HeaderVariable value;
    Role role;
    // Set once the variable is out, so that neither a name the file repeats nor the closing loop
    // writes it again.
    bool written = false;
};

std::vector<EngineVariable> engineVariables(const Document &doc, const DxfHeaderOut &out) {
    const DrawingKeep *keep = doc.drawingKeep();
    using V = EngineVariable;
    std::vector<V> vars;
    vars.push_back({variable("$ACADVER", {{1, out.version}}), V::Owned});
    // The maintenance release belongs to the version: the file's goes back only with its own version.
    const bool sameVersion = keep && keep->version == out.version;
    // The version names have one length and form, so strcmp() puts them in order of release:
    // AC1032 and later use group code 90, earlier ones 70.
    vars.push_back({integer("$ACADMAINTVER", std::strcmp(out.version, "AC1032") >= 0 ? 90 : 70, 6),
                    sameVersion ? V::Default : V::Owned});
    vars.push_back({variable("$DWGCODEPAGE", {{3, out.codepage}}), V::Owned});
    vars.push_back({point("$INSBASE", 0, 0), V::Default});
    // A drawing without anything to measure has no valid extents; adding the origin makes both
    // corners (0, 0).
    Extents e = doc.extents(doc.modelSpace());
    if (!e.valid)
        e.add(0, 0);
    vars.push_back({point("$EXTMIN", e.minX, e.minY), V::Owned});
    vars.push_back({point("$EXTMAX", e.maxX, e.maxY), V::Owned});
    const auto var = [&doc](const char *name) { return doc.variable(QLatin1String(name)); };
    vars.push_back({real("$LTSCALE", var("LTSCALE").toDouble()), V::Owned});
    vars.push_back({real("$TEXTSIZE", var("TEXTSIZE").toDouble()), V::Owned});
    vars.push_back({text("$TEXTSTYLE", 7, var("TEXTSTYLE").toString()), V::Owned});
    vars.push_back({text("$DIMSTYLE", 2, var("DIMSTYLE").toString()), V::Owned});
    vars.push_back({text("$CLAYER", 8, doc.currentLayer()), V::Owned});
    vars.push_back({text("$CELTYPE", 6, var("CELTYPE").toString()), V::Owned});
    vars.push_back({integer("$CECOLOR", 62, doc.currentColor().index()), V::Owned});
    vars.push_back({integer("$PDMODE", 70, var("PDMODE").toInt()), V::Owned});
    vars.push_back({real("$PDSIZE", var("PDSIZE").toDouble()), V::Owned});
    vars.push_back({integer("$MEASUREMENT", 70, var("MEASUREMENT").toInt()), V::Owned});
    vars.push_back({integer("$CELWEIGHT", 370, var("CELWEIGHT").toInt()), V::Owned});
    vars.push_back({integer("$LWDISPLAY", 290, var("LWDISPLAY").toInt()), V::Owned});
    vars.push_back({integer("$INSUNITS", 70, var("INSUNITS").toInt()), V::Owned});
    // The file's dimension variables may override its current style: they go back while the style is
    // as it was read; a style the user changed or made current writes its own.
    const std::vector<HeaderVariable> dimensions = dimensionVariables(doc);
    // One setting that differs, or no keep at all, makes every one of these Owned, so that a
    // changed style is not partly undone by the file's overrides.
    const bool styleAsRead = keep && keep->headerDimensions == dimensions;
    for (const HeaderVariable &d : dimensions)
        vars.push_back({d, styleAsRead ? V::Default : V::Owned});
    vars.push_back({variable("$HANDSEED",
                             {{5, QByteArray::number(qulonglong(out.handseed), 16).toUpper().toStdString()}}),
                    V::Owned});
    return vars;
}

// A kept variable naming an object the saved drawing no longer holds goes (a reader takes its default).
bool refersToDroppedObject(const HeaderVariable &v, const DxfHandles &handles) {
    return std::any_of(v.groups.begin(), v.groups.end(), [&](const RawGroup &g) {
        // Codes 5 and 105 state an object's own handle rather than refer to another object, so
        // they cannot dangle.
        return isHandleGroupCode(g.code) && g.code != 5 && g.code != 105 && handles.isDangling(g.value);
    });
}

void writeVariable(DxfMemoryWriter &w, const DxfHandles &handles, const HeaderVariable &v) {
    w.dxfString(9, v.name);
    DxfEntityWriter::writeGroups(w, handles, v.groups);
}

} // namespace

void DxfHeaderReader::take(int code, const std::string &value, const DxfTextCodec &codec) {
    if (code == 999)
        return; // a comment
    if (code == 9) {
        // Stays -1 when the caps below refuse the name, so that the groups that follow are skipped
        // instead of landing in the variable before it.
        m_current = -1;
        const std::string name = upper(value);
        const auto seen = m_places.find(name);
        if (seen != m_places.end() && !isCustomProperty(name)) {
            m_current = long(seen->second);
            // The variable keeps its first place in the order. The bytes of its old value stay
            // counted, so values sent again and again under one name still reach kMaxBytes.
            m_variables[seen->second].groups.clear();
            return;
        }
        m_bytes += value.size();
        if (m_variables.size() >= kMaxVariables || m_bytes > kMaxBytes) {
            ++m_overCaps;
            return;
        }
        // emplace() leaves the first place standing when a custom property's name comes again, yet
        // the new variable is still appended. m_variables and m_dropped grow together because one
        // index serves both.
        m_places.emplace(name, m_variables.size());
        m_variables.push_back(HeaderVariable{value, {}});
        m_dropped.push_back(0);
        m_current = long(m_variables.size() - 1);
        return;
    }
    if (m_current < 0)
        return; // before any name, or of a variable over the caps
    HeaderVariable &v = m_variables[size_t(m_current)];
    m_bytes += value.size();
    // With sixteen groups held, the seventeenth drops the variable; setting m_current to -1 then
    // lets its remaining groups pass unread, and the mark in m_dropped keeps it from being counted
    // twice.
    if (v.groups.size() >= kMaxGroups || m_bytes > kMaxBytes) {
        // A variable cut short would be misread: it goes whole.
        if (!m_dropped[size_t(m_current)])
            ++m_overCaps;
        m_dropped[size_t(m_current)] = 1;
        v.groups.clear();
        m_current = -1;
        return;
    }
    // Texts are held as UTF-8 whatever the file's code page; other values are stored as they came.
    if (isTextGroupCode(code) && !codec.isUtf8())
        v.groups.push_back(RawGroup{code, keptUtf8(codec.decode(value))});
    else
        v.groups.push_back(RawGroup{code, value});
}

// Variables without a value are counted here, so withoutValue() tells nothing until this has run.
// The variables are moved out, which is why the tables are emptied together afterwards.
std::vector<HeaderVariable> DxfHeaderReader::finish() {
    std::vector<HeaderVariable> kept;
    kept.reserve(m_variables.size());
    for (size_t i = 0; i < m_variables.size(); ++i) {
        if (m_dropped[i])
            continue;
        if (m_variables[i].groups.empty()) {
            ++m_withoutValue;
            continue;
        }
        kept.push_back(std::move(m_variables[i]));
    }
    m_variables.clear();
    m_dropped.clear();
    m_places.clear();
    m_current = -1;
    return kept;
}

// Uses a default DimStyle when the current name finds none. engineVariables() compares the result
// as a whole with keep->headerDimensions, so a change to the order, codes or number format here
// makes an untouched style look changed.
std::vector<HeaderVariable> dimensionVariables(const Document &doc) {
    const ObjectId id = doc.dimStyleId(doc.variable(QStringLiteral("DIMSTYLE")).toString());
    const DimStyle s = id ? *doc.dimStyle(id) : DimStyle();
    std::vector<HeaderVariable> vars = {
        real("$DIMSCALE", s.scale),
        real("$DIMASZ", s.arrowSize),
        real("$DIMEXO", s.extensionOffset),
        real("$DIMEXE", s.extensionExtend),
        real("$DIMTXT", s.textHeight),
        real("$DIMGAP", s.textGap),
        real("$DIMLFAC", s.measureFactor),
        integer("$DIMTAD", 70, s.textAbove),
        integer("$DIMTIH", 70, s.textHorizontal ? 1 : 0),
        integer("$DIMTOH", 70, s.textHorizontal ? 1 : 0),
        integer("$DIMDEC", 70, s.precision),
        integer("$DIMADEC", 70, s.angularPrecision),
        integer("$DIMLUNIT", 70, s.units),
    };
    // A text style the document does not have is left out, so that the list does not name a
    // missing one.
    if (doc.textStyleId(s.textStyle))
        vars.push_back(text("$DIMTXSTY", 7, s.textStyle));
    return vars;
}

const char *savedDxfVersion(const DrawingKeep *keep, bool unicode) {
    // A version that is not in this list, older or unknown, is written as AC1015. A file of AC1018
    // whose texts need UTF-8 goes out as AC1021, while one of AC1027 stays as it is.
    static const char *const later[] = {"AC1018", "AC1021", "AC1024", "AC1027", "AC1032"};
    const char *version = "AC1015";
    if (keep)
        for (const char *v : later)
            if (keep->version == v)
                version = v;
    if (unicode && std::strcmp(version, "AC1021") < 0)
        version = "AC1021";
    return version;
}

void writeDxfHeader(DxfMemoryWriter &w, const Document &doc, const DxfHandles &handles,
                    const DxfHeaderOut &out) {
    static const std::vector<HeaderVariable> none;
    const DrawingKeep *keep = doc.drawingKeep();
    const std::vector<HeaderVariable> &file = keep ? keep->header : none;
    std::vector<EngineVariable> engine = engineVariables(doc, out);
    std::unordered_map<std::string, size_t> engineByName;
    for (size_t i = 0; i < engine.size(); ++i)
        engineByName.emplace(engine[i].value.name, i);
    // Holds pointers into `file`, which must not change while the map is in use; of a name that
    // repeats, the first is found.
    std::unordered_map<std::string, const HeaderVariable *> fileByName;
    for (const HeaderVariable &v : file)
        fileByName.emplace(upper(v.name), &v);

    // A Default gives way to the file's variable unless that one refers to a dropped object; in
    // every other case the engine's value is written.
    const auto writeEngine = [&](EngineVariable &e) {
        e.written = true;
        const auto kept = fileByName.find(e.value.name);
        if (e.role == EngineVariable::Default && kept != fileByName.end() &&
            !refersToDroppedObject(*kept->second, handles))
            writeVariable(w, handles, *kept->second);
        else
            writeVariable(w, handles, e.value);
    };

    w.sectionHeader();
    // Version and code page first: a reader decodes what follows by them.
    static const char *const lead[] = {"$ACADVER", "$ACADMAINTVER", "$DWGCODEPAGE"};
    // at() throws for an unknown name, so these three have to stay in the list engineVariables()
    // builds.
    for (const char *name : lead)
        writeEngine(engine[engineByName.at(name)]);
    for (const HeaderVariable &v : file) {
        const std::string name = upper(v.name);
        if (isR12Only(name))
            continue;
        const auto own = engineByName.find(name);
        if (own != engineByName.end()) {
            // The lead variables are already written when the file's own copies turn up here, and
            // are passed over. The others take the place the file gave them.
            if (!engine[own->second].written)
                writeEngine(engine[own->second]);
            continue;
        }
        if (!refersToDroppedObject(v, handles))
            writeVariable(w, handles, v);
    }
    // What the file did not name comes last; for a new drawing that is everything but the lead.
    for (EngineVariable &e : engine)
        if (!e.written)
            writeEngine(e);
    w.sectionEnd();
}

} // namespace cad
