#include "dxfimporter.h"

#include "dxfhandles.h"
#include "dxfheader.h"
#include "dxfrawbasics.h"
#include "dxfrawdisplay.h"
#include "dxfrawentities.h"
#include "outofplan.h"

#include <QSet>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace cad {

namespace {

// Vertices one kept polyline mesh may hold (a cap against hostile files).
constexpr size_t kMaxDxfRecordsPerEntity = 1000000;

template <size_t N> bool isOneOf(const std::string &type, const char *const (&names)[N]) {
    return std::any_of(std::begin(names), std::end(names), [&](const char *name) { return type == name; });
}

// Kinds read from their raw groups when they are complete.
bool isRawEntityType(const std::string &type) {
    static const char *const raw[] = {"LINE",       "CIRCLE", "ARC",       "ELLIPSE", "POINT", "INSERT",
                                      "LWPOLYLINE", "HATCH",  "DIMENSION", "ATTDEF",  "TEXT",  "MTEXT"};
    return isOneOf(type, raw);
}

// The drawing objects read from dxflib's callbacks (polylines with their vertices, splines, solids,
// leaders) and the block brackets.
bool isParserEntityType(const std::string &type) {
    static const char *const parsed[] = {"POLYLINE", "VERTEX", "SEQEND", "SPLINE",
                                         "SOLID",    "LEADER", "BLOCK",  "ENDBLK"};
    return isOneOf(type, parsed);
}

// Entity kinds the engine reads, the objects that belong to them and the section brackets.
bool isKeptEntityType(const std::string &type) {
    static const char *const others[] = {"ATTRIB", "SECTION", "ENDSEC", "EOF"};
    return isRawEntityType(type) || isParserEntityType(type) || isOneOf(type, others);
}

bool isPaperSpaceBlock(const QString &name) {
    return name.startsWith(QLatin1String("*Paper_Space"), Qt::CaseInsensitive);
}

bool isModelSpaceBlock(const QString &name) {
    return name.compare(QLatin1String("*Model_Space"), Qt::CaseInsensitive) == 0;
}

QString sanitizedName(const QString &name) {
    static const QString forbidden = QStringLiteral("<>/\\\":;?*|=`");
    QString out = name.trimmed();
    for (QChar &c : out) {
        if (forbidden.contains(c) || c.unicode() < 32)
            c = QLatin1Char('_');
    }
    return out.isEmpty() ? QStringLiteral("0") : out;
}

QString typeName(const Entity &e) {
    return entityTypeName(e);
}

} // namespace

DxfImporter::DxfImporter(Document &doc, ReadReport &report, const DxfTextCodec &codec)
    : m_doc(doc), m_report(report), m_codec(codec) {}

// ------------------------------------------------------------------ raw groups

void DxfImporter::takeGroup(int code, const std::string &value) {
    if (code == 0) {
        m_finished.swap(m_current);
        m_current.reset(value);
        objectFinished();
        if (m_use.namelessGroups() > 0)
            skipped(QStringLiteral("XDATA（无应用名）"));
        m_use.start(value, partOf(value));
        m_groupsSeen = 0;
        m_compactAt = kFirstCompaction;
        return;
    }
    const bool firstGroup = ++m_groupsSeen == 1;
    const DxfGroupUse::Held held = m_use.take(code, value);
    if (held != DxfGroupUse::Held::No) {
        m_current.append(code, value);
        m_mostGroupsHeld = std::max(m_mostGroupsHeld, m_current.size());
        // Repeats of a code read once are dropped now and then, each time the object has doubled.
        if (held == DxfGroupUse::Held::FirstOrLast && m_current.size() >= m_compactAt) {
            m_use.compact(m_current);
            m_compactAt = std::max(kFirstCompaction, 2 * m_current.size());
        }
    }
    if (code == 2 && m_current.type() == "SECTION" && firstGroup) { // its first name counts
        if (value == "HEADER")
            m_section = Section::Header;
        else if (value == "TABLES")
            m_section = Section::Tables;
        else if (value == "BLOCKS")
            m_section = Section::Blocks;
        else if (value == "ENTITIES")
            m_section = Section::Entities;
        else if (value == "OBJECTS")
            m_section = Section::Objects;
        else if (value == "CLASSES")
            m_section = Section::Classes;
        else
            m_section = Section::Other;
    } else if (m_section == Section::Header && m_current.type() == "SECTION") {
        m_headerKeep.take(code, value, m_codec);
    }
}

DxfGroupUse::Part DxfImporter::partOf(const std::string &type) const {
    if (type == "SECTION")
        return DxfGroupUse::Part::SectionStart;
    switch (m_section) {
    case Section::Blocks:
    case Section::Entities:
        return DxfGroupUse::Part::Drawing;
    case Section::Tables:
    case Section::Classes:
    case Section::Objects:
        return DxfGroupUse::Part::Kept;
    default:
        return DxfGroupUse::Part::Elsewhere;
    }
}

bool DxfImporter::parserReadsCurrent() const {
    const std::string &type = m_current.type();
    if (type == "SECTION" || type == "ENDSEC" || type == "EOF")
        return true;
    switch (m_section) {
    case Section::Blocks:
    case Section::Entities:
        return isParserEntityType(type);
    case Section::Classes:
    case Section::Objects:
        return false; // nothing there is read through dxflib
    default:
        return true; // the header, the tables, and whatever an unknown section holds
    }
}

void DxfImporter::objectFinished() {
    const std::string &type = m_finished.type();
    if (type.empty())
        return;
    // (The header is one object in the groups' eyes: its $HANDSEED value is no handle of it.)
    if (type != "SECTION")
        if (const unsigned long handle = DxfHandles::parse(handleOf(m_finished)))
            m_fileHandles.push_back(handle);
    if (type == "ENDSEC") {
        // Every callback of the section's last object has come by now.
        flushPending();
        if (m_section == Section::Blocks)
            addBufferedBlockEntities();
        m_section = Section::None;
        return;
    }
    if (type == "SECTION" && m_section != Section::Blocks && m_section != Section::Entities)
        return;
    switch (m_section) {
    case Section::Blocks:
    case Section::Entities:
        if (m_section == Section::Blocks && (type == "BLOCK" || type == "ENDBLK"))
            keepBlockBracket();
        if ((type == "VERTEX" || type == "SEQEND" || type == "ATTRIB") && appendToRawSequence())
            return;
        if (type == "ATTRIB") {
            AttributeGeom geom;
            if (m_pending && m_pending->entity.type() == EntityType::Insert &&
                attributeFromRaw(m_finished, m_codec, &geom)) {
                notePart();
                Attribute a;
                m_props.share(a.props, propsFromRaw(m_finished, m_codec, m_report));
                a.geom = std::move(geom);
                a.keep = entityKeepOf(m_finished, m_codec);
                if (extrusionOf(m_finished) == Extrusion::Mirrored) {
                    Entity tmp{a.props, a.geom, {}};
                    mirrorToWorld(tmp);
                    a.geom = *tmp.as<AttributeGeom>();
                    mirrorFieldsToWorld(a.keep, EntityType::AttributeDefinition);
                }
                m_pending->entity.as<InsertGeom>()->attributes.append(std::move(a));
            } else {
                skipped(QStringLiteral("ATTRIB"));
            }
            return;
        }
        if (type == "VERTEX") {
            // dxflib hands the vertex to addVertex next; a vertex of anything but a polyline is dropped
            // there, and its extended data with it.
            const bool ofPolyline = m_pending && m_pending->entity.as<PolylineGeom>();
            if (m_finished.has(1001) && !ofPolyline)
                skipped(QStringLiteral("XDATA"));
            if (ofPolyline && !(m_finished.integer(70, 0) & (16 | 128))) // as addVertex keeps it
                notePart();
            return;
        }
        if (type == "SEQEND" && m_pending &&
            (m_pending->entity.as<PolylineGeom>() || m_pending->entity.type() == EntityType::Insert))
            notePart();
        flushPending();
        if (type == "SEQEND" || type == "BLOCK" || type == "ENDBLK" || type == "SECTION" || type == "ENDSEC")
            return;
        if (type == "POLYLINE" && (m_finished.integer(70, 0) & (8 | 16 | 64))) {
            // Meshes and 3D polylines are kept as they are (their vertices follow); a 3D polyline is
            // drawn and transformed as the plan sees it.
            handleUnknownEntity(!(m_finished.integer(70, 0) & 8));
            return;
        }
        if (!isKeptEntityType(type)) {
            handleUnknownEntity();
            return;
        }
        if (outOfPlan() || splineInSpace()) {
            handleUnknownEntity(false); // kept as read, drawn as the plan sees it
            return;
        }
        if (isRawEntityType(type))
            handleRawEntity();
        return;
    case Section::Classes:
        if (type == "CLASS")
            m_keep.classes.push_back(recordOf(m_finished, m_codec));
        return;
    case Section::Tables:
        handleTableExtras();
        return;
    case Section::Objects:
        handleObjectExtras();
        return;
    default:
        return;
    }
}

void DxfImporter::keepBlockBracket() {
    const std::string handle = handleOf(m_finished);
    if (m_finished.type() == "BLOCK")
        m_bracketBlock = decode(m_finished.text(2)).toCaseFolded().toStdString();
    if (!handle.empty() && !m_bracketBlock.empty())
        m_keep.handles.emplace(m_finished.type() + '\t' + m_bracketBlock, handle);
    if (m_finished.type() == "ENDBLK")
        m_bracketBlock.clear();
}

void DxfImporter::handleTableExtras() {
    const std::string &type = m_finished.type();
    const std::string handle = handleOf(m_finished);
    if (type == "TABLE") {
        if (!handle.empty())
            m_keep.handles["TABLE\t" + m_finished.text(2)] = handle;
        return;
    }
    if (type == "ENDTAB")
        return;
    if (type == "LTYPE")
        addLinetypeRecord();
    // Unnamed styles name shape files (for complex linetypes and shapes): no text style to pick,
    // several may share the empty name, so they are kept whole, each with its own handle.
    const bool shapeFile = type == "STYLE" && decode(m_finished.text(2)).trimmed().isEmpty();
    // Viewports are kept whole as well: the active one names its sun, and the view it holds is the one
    // other programs open the drawing with.
    if (type == "VPORT" || type == "VIEW" || type == "UCS" || type == "APPID" || shapeFile) {
        m_keep.tables[type].push_back(recordOf(m_finished, m_codec));
    } else if (!handle.empty()) {
        // Records the engine models keep their handles, so that kept objects still find them.
        m_keep.handles[type + '\t' + decode(m_finished.text(2)).toCaseFolded().toStdString()] = handle;
    }
    if (type == "DIMSTYLE" && m_finished.has(140))
        m_dimTextHeights.insert(decode(m_finished.text(2)).toCaseFolded(), m_finished.real(140, 2.5));
    if (m_finished.type() == "BLOCK_RECORD") {
        const std::string *handle = m_finished.find(5);
        const std::string *name = m_finished.find(2);
        if (handle && name)
            m_blockRecordNames.insert(QString::fromStdString(*handle).toUpper(), decode(*name));
        // A block takes its record's extras when the block is read; a layout's are kept by name.
        if (name) {
            const QString blockName = decode(*name);
            m_blockRecords.emplace_back(blockName.toCaseFolded(), recordOf(m_finished, m_codec));
            if (std::shared_ptr<const RecordKeep> keep = recordKeepOf(m_finished, m_codec)) {
                if (isModelSpaceBlock(blockName) || isPaperSpaceBlock(blockName))
                    m_keep.layoutRecords[blockName.toCaseFolded().toStdString()] = *keep;
                else
                    m_blockRecordKeeps.insert(blockName.toCaseFolded(), keep);
            }
        }
    } else if (m_finished.type() == "DIMSTYLE") {
        const QString name = decode(m_finished.text(2));
        if (name.compare(QLatin1String("Standard"), Qt::CaseInsensitive) != 0)
            m_dimStyles.insert(name.toCaseFolded());
        addDimStyle();
    }
}

// A dimension style record: the settings the engine draws with, the rest kept with it. A value out of
// range falls back to what the record would mean without it.
void DxfImporter::addDimStyle() {
    const DimStyle defaults = DimStyle::fileDefaults();
    DimStyle style = defaults;
    style.name = decode(m_finished.text(2));
    if (style.name.trimmed().isEmpty()) {
        repaired(QStringLiteral("无名的标注样式"));
        return;
    }
    const auto size = [this](int code, double fallback) {
        const double v = m_finished.real(code, fallback);
        return std::isfinite(v) && v >= 0 ? v : fallback;
    };
    const auto choice = [this](int code, long fallback, long low, long high) {
        const long v = m_finished.integer(code, fallback);
        return int(v >= low && v <= high ? v : fallback);
    };
    style.scale = size(40, defaults.scale);
    style.arrowSize = size(41, defaults.arrowSize);
    style.extensionOffset = size(42, defaults.extensionOffset);
    style.extensionExtend = size(44, defaults.extensionExtend);
    style.textHeight = size(140, defaults.textHeight);
    style.textGap = std::abs(m_finished.real(147, defaults.textGap)); // negative: a box around the text
    if (!std::isfinite(style.textGap))
        style.textGap = defaults.textGap;
    const double factor = m_finished.real(144, 1);
    style.measureFactor = std::isfinite(factor) && factor != 0 ? factor : 1;
    style.precision = choice(271, defaults.precision, 0, 8);
    style.angularPrecision = choice(179, defaults.angularPrecision, 0, 8);
    style.units = choice(277, defaults.units, 1, 6);
    style.textAbove = choice(77, defaults.textAbove, 0, 4);
    style.textHorizontal = m_finished.integer(73, 1) != 0;
    style.flags = int(m_finished.integer(70, 0));
    if (const std::string *handle = m_finished.find(340)) {
        const std::string wanted = QString::fromStdString(*handle).toUpper().toStdString();
        for (ObjectId id : m_doc.textStyles()) {
            const TextStyle *text = m_doc.textStyle(id);
            if (text->keep && text->keep->handle == wanted)
                style.textStyle = text->name;
        }
    }
    style.keep = recordKeepOf(m_finished, m_codec);
    const ObjectId existing = m_doc.dimStyleId(style.name);
    if (existing) {
        style.name = m_doc.nameOf(existing);
        if (!m_doc.setDimStyle(existing, style))
            repaired(QStringLiteral("无效的标注样式"));
    } else if (!m_doc.addDimStyle(style)) {
        repaired(QStringLiteral("无效的标注样式"));
    }
}

void DxfImporter::handleObjectExtras() {
    const std::string &type = m_finished.type();
    if (type != "LAYOUT")
        m_objects.push_back(recordOf(m_finished, m_codec));
    if (type == "LAYOUT") {
        // Name, tab order and block record follow the AcDbLayout subclass marker (the plot settings
        // before it use the same group codes).
        LayoutInfo info;
        bool inLayout = false;
        for (size_t i = 0; i < m_finished.size(); ++i) {
            const RawGroup &g = m_finished.at(i);
            if (g.code == 100)
                inLayout = g.value == "AcDbLayout";
            else if (inLayout && g.code == 1)
                info.name = decode(g.value);
            else if (inLayout && g.code == 71)
                info.tabOrder = int(RawObject::toInteger(g.value));
            else if (inLayout && g.code == 330)
                info.blockRecord = QString::fromStdString(g.value).toUpper();
        }
        if (!info.name.isEmpty()) {
            m_layouts.push_back(info);
            m_keep.layouts.emplace(info.name.toCaseFolded().toStdString(), recordOf(m_finished, m_codec));
        }
    }
}

bool DxfImporter::outOfPlan() const {
    return isOutOfPlanKind(m_finished.type()) && extrusionOf(m_finished) == Extrusion::Other;
}

bool DxfImporter::splineInSpace() const {
    if (m_finished.type() != "SPLINE")
        return false;
    if (extrusionOf(m_finished) == Extrusion::Other)
        return true;
    // The Z of its control and fit points and of its end directions: the plan's model has none.
    for (size_t i = 0; i < m_finished.size(); ++i) {
        const RawGroup &g = m_finished.at(i);
        if (g.code >= 30 && g.code <= 33 && RawObject::toReal(g.value) != 0)
            return true;
    }
    return false;
}

void DxfImporter::handleUnknownEntity(bool report) {
    Entity e = baseEntity();
    RawGeom raw;
    raw.kind = QString::fromStdString(m_finished.type());
    if (report)
        m_report.uninterpreted[raw.kind] += 1;
    raw.legacy = !m_finished.has(100);
    m_rawRecords = std::make_shared<std::vector<RawRecord>>();
    m_rawRecords->push_back(entityRecordOf(m_finished, m_codec, true));
    raw.records = m_rawRecords;
    e.geom = std::move(raw);
    emitEntity(std::move(e));
}

bool DxfImporter::appendToRawSequence() {
    if (!m_pending)
        return false;
    auto *raw = m_pending->entity.as<RawGeom>();
    if (!raw || raw->records != m_rawRecords)
        return false;
    // A polyline's vertices, an insert's attributes, and the end mark of either.
    const std::string &type = m_finished.type();
    if (raw->kind == QLatin1String("POLYLINE") ? type == "ATTRIB"
                                                : raw->kind != QLatin1String("INSERT") || type == "VERTEX")
        return false;
    if (m_rawRecords->size() > kMaxDxfRecordsPerEntity) {
        repaired(QStringLiteral("网格顶点过多"));
        return true;
    }
    m_rawRecords->push_back(entityRecordOf(m_finished, m_codec, false));
    notePart();
    if (m_finished.type() == "SEQEND")
        flushPending();
    return true;
}

void DxfImporter::notePart() {
    if (const unsigned long handle = DxfHandles::parse(handleOf(m_finished)))
        m_pending->parts.push_back(handle);
}

void DxfImporter::completeRaw(Entity &entity) {
    auto *raw = entity.as<RawGeom>();
    if (!raw)
        return;
    RawDisplayContext context;
    context.blockNameOfRecord = [this](const std::string &handle) {
        return m_blockRecordNames.value(QString::fromStdString(handle).toUpper());
    };
    context.dimTextHeight = [this](const QString &style) {
        const double h = m_dimTextHeights.value(style.toCaseFolded(), 2.5);
        return h > 0 ? h : 2.5;
    };
    buildRawDisplay(*raw, context);
}

namespace {
// Reads the entity's geometry of kind G with `read`; false when the groups do not describe one.
template <typename G, typename Read> bool readGeom(Entity &e, Read read) {
    G g;
    const bool ok = read(&g);
    e.geom = std::move(g);
    return ok;
}
} // namespace

void DxfImporter::handleRawEntity() {
    const std::string &type = m_finished.type();
    const RawObject &raw = m_finished;
    const DxfTextCodec &codec = m_codec;
    Entity e = baseEntity();
    bool ok = false;
    if (type == "LINE")
        ok = readGeom<LineGeom>(e, [&](auto *g) { return lineFromRaw(raw, g); });
    else if (type == "CIRCLE")
        ok = readGeom<CircleGeom>(e, [&](auto *g) { return circleFromRaw(raw, g); });
    else if (type == "ARC")
        ok = readGeom<ArcGeom>(e, [&](auto *g) { return arcFromRaw(raw, g); });
    else if (type == "ELLIPSE")
        ok = readGeom<EllipseGeom>(e, [&](auto *g) {
            if (ellipseFromRaw(raw, g) && swapEllipseAxes(g))
                repaired(QStringLiteral("椭圆的长短轴已交换"));
            return true;
        });
    else if (type == "POINT")
        ok = readGeom<PointGeom>(e, [&](auto *g) { return pointFromRaw(raw, g); });
    else if (type == "INSERT") // a reference to no block is invalid
        ok = readGeom<InsertGeom>(e, [&](auto *g) { return insertFromRaw(raw, codec, g); });
    else if (type == "LWPOLYLINE")
        ok = readGeom<PolylineGeom>(e, [&](auto *g) { return lwpolylineFromRaw(raw, g); });
    else if (type == "DIMENSION")
        ok = readGeom<DimensionGeom>(e, [&](auto *g) { return dimensionFromRaw(raw, codec, g); });
    else if (type == "ATTDEF")
        ok = readGeom<AttributeGeom>(e, [&](auto *g) { return attributeFromRaw(raw, codec, g); });
    else if (type == "TEXT")
        ok = readGeom<TextGeom>(e, [&](auto *g) { return textFromRaw(raw, codec, g); });
    else if (type == "MTEXT")
        ok = readGeom<MTextGeom>(e, [&](auto *g) {
            bool cut = false;
            const bool read = mtextFromRaw(raw, codec, g, &cut);
            if (cut) // as a value too long for a line is
                repaired(QStringLiteral("过长的文字已截短"));
            return read;
        });
    else if (type == "HATCH") // seen from below, it is mirrored into the world plane when placed
        ok = readGeom<HatchGeom>(e, [&](auto *g) {
            RawGroups fields;
            const bool read = hatchFromRaw(raw, codec, g, &fields);
            if (!fields.empty()) {
                EntityKeep keep = e.keep.value();
                keep.fields = std::move(fields);
                e.keep = std::move(keep);
            }
            return read;
        });
    if (!ok) {
        skipped(QStringLiteral("%1（无效数据）").arg(QString::fromStdString(type)));
        return;
    }
    // A circle or arc of radius 0 (symbol libraries hold them) has no curve for the model, but it is
    // part of the drawing: kept as read and written back, like the kinds the engine does not interpret.
    const auto *circle = e.as<CircleGeom>();
    const auto *arc = e.as<ArcGeom>();
    if ((circle && circle->radius == 0) || (arc && arc->radius == 0)) {
        handleUnknownEntity();
        return;
    }
    emitEntity(std::move(e));
}

Entity DxfImporter::baseEntity() {
    Entity e;
    m_props.share(e.props, propsFromRaw(m_finished, m_codec, m_report));
    e.keep = entityKeepOf(m_finished, m_codec);
    return e;
}

// ------------------------------------------------------------------ sections and header

void DxfImporter::setVariableString(const std::string &key, const std::string &value, int) {
    m_header.insert(QString::fromStdString(key).toUpper(), decode(value));
}

void DxfImporter::setVariableInt(const std::string &key, int value, int) {
    m_header.insert(QString::fromStdString(key).toUpper(), value);
}

void DxfImporter::setVariableDouble(const std::string &key, double value, int) {
    m_header.insert(QString::fromStdString(key).toUpper(), value);
}

// ------------------------------------------------------------------ tables

void DxfImporter::ensureLayer(const QString &name) {
    if (m_doc.layerId(name))
        return;
    Layer layer;
    layer.name = name;
    if (!m_doc.addLayer(layer))
        repaired(QStringLiteral("无效的图层"));
}

void DxfImporter::addLayer(const DL_LayerData &data) {
    Layer layer;
    layer.name = decode(data.name);
    if (!isValidLayerName(layer.name)) {
        repaired(QStringLiteral("无效的图层名称"));
        layer.name = sanitizedName(layer.name);
    }
    const RawObject &raw = m_finished;
    const long colour = raw.integer(62, 7);
    layer.on = colour >= 0; // a negative colour marks a layer that is off
    const int colourIndex = int(colour < 0 ? (colour < -256 ? 0 : -colour) : std::min(colour, 257L));
    layer.frozen = data.flags & 1;
    layer.locked = data.flags & 4;
    layer.plot = raw.integer(290, 1) != 0;
    if (raw.type() == "LAYER")
        layer.keep = recordKeepOf(raw, m_codec);
    if (raw.has(420)) {
        const long rgb = raw.integer(420, 0);
        layer.color = CadColor::fromRgb(qRgb(int((rgb >> 16) & 0xff), int((rgb >> 8) & 0xff), int(rgb & 0xff)),
                                        colourIndex);
    } else {
        layer.color = CadColor::fromIndex(colourIndex);
        if (!layer.color.isIndex()) {
            layer.color = CadColor::fromIndex(7);
            repaired(QStringLiteral("图层颜色"));
        }
    }
    const QString linetype = decode(raw.text(6));
    if (!linetype.isEmpty() && !isByLayerOrByBlock(linetype))
        layer.linetype = linetype;
    const long lw = raw.integer(370, Lineweight::Default);
    if (Lineweight::isValidForLayer(int(lw))) {
        layer.lineweight = int(lw);
    } else {
        repaired(QStringLiteral("图层线宽"));
    }
    if (!m_doc.linetypeId(layer.linetype) && !standardLinetype(layer.linetype)) {
        repaired(QStringLiteral("线型定义缺失"));
        layer.linetype = QStringLiteral("Continuous");
    }
    const bool frozen = layer.frozen;
    layer.frozen = false; // frozen once the current layer is known (finish)
    const ObjectId existing = m_doc.layerId(layer.name);
    Status s;
    if (existing && layer.name == QLatin1String("0")) {
        s = m_doc.setLayer(existing, layer);
    } else if (existing) {
        skipped(QStringLiteral("重复的图层"));
        return;
    } else {
        s = m_doc.addLayer(layer);
    }
    if (!s) {
        repaired(QStringLiteral("无效的图层"));
        return;
    }
    if (frozen)
        m_frozenLayers.push_back(layer.name);
}

// Linetypes are read from their whole record when it ends (handleTableExtras): dxflib reports a
// complex pattern early, at its first shape or text, and hands the dashes after it to the next one.
void DxfImporter::addLinetypeDash(double) {}

void DxfImporter::addLinetype(const DL_LinetypeData &) {}

void DxfImporter::addLinetypeRecord() {
    Linetype lt;
    lt.name = decode(m_finished.text(2));
    lt.description = decode(m_finished.text(3));
    // The pattern's length as the file gives it first: a shape or text may stand beyond the dashes.
    auto elements = std::make_shared<RawGroups>(RawGroups{RawGroup{40, m_finished.text(40)}});
    bool complex = false;
    for (size_t i = 0; i < m_finished.size(); ++i) {
        const RawGroup &g = m_finished.at(i);
        if (g.code >= 1000 || (g.code == 102 && elements->size() > 1))
            break; // the pattern ends where extended data begins
        if (g.code == 49)
            lt.dashes.append(RawObject::toReal(g.value));
        else if (g.code == 74 && RawObject::toInteger(g.value) != 0)
            complex = true;
        if (g.code == 49 ||
            (elements->size() > 1 && (g.code == 74 || g.code == 75 || g.code == 340 || g.code == 46 ||
                                      g.code == 50 || g.code == 44 || g.code == 45 || g.code == 9)))
            elements->push_back(g.code == 9 ? RawGroup{9, keptUtf8(decode(g.value))} : g);
    }
    // Shapes and texts inside a linetype are not drawn: the display keeps its dashes and gaps, the
    // elements are kept whole for the save.
    if (complex) {
        repaired(QStringLiteral("复杂线型已简化"));
        if (!m_finished.text(40).empty())
            lt.elements = std::move(elements);
    }
    if (isByLayerOrByBlock(lt.name) || m_doc.linetypeId(lt.name))
        return; // the fixed records, or a duplicate
    if (!m_doc.addLinetype(lt))
        repaired(QStringLiteral("无效的线型"));
}

void DxfImporter::addTextStyle(const DL_StyleData &data) {
    TextStyle style;
    style.name = decode(data.name);
    if (style.name.trimmed().isEmpty())
        return; // unnamed styles hold shape files: kept whole with the table's extras
    style.font = decode(data.primaryFontFile);
    style.bigFont = decode(data.bigFontFile);
    style.fixedHeight = data.fixedTextHeight >= 0 ? data.fixedTextHeight : 0;
    style.widthFactor = data.widthFactor > 0 ? data.widthFactor : 1;
    style.oblique = data.obliqueAngle;
    style.generation = data.textGenerationFlags;
    style.flags = data.flags;
    if (m_finished.type() == "STYLE")
        style.keep = recordKeepOf(m_finished, m_codec);
    const ObjectId existing = m_doc.textStyleId(style.name);
    if (existing) {
        style.name = m_doc.nameOf(existing);
        if (!m_doc.setTextStyle(existing, style))
            repaired(QStringLiteral("无效的文字样式"));
    } else if (!m_doc.addTextStyle(style)) {
        repaired(QStringLiteral("无效的文字样式"));
    }
}

void DxfImporter::addBlock(const DL_BlockData &data) {
    flushPending();
    m_block = decode(data.name);
    m_blockIsLayout = isModelSpaceBlock(m_block) || isPaperSpaceBlock(m_block);
    if (m_blockIsLayout)
        return;
    Block block;
    block.name = m_block;
    block.basePoint = QPointF(data.bpx, data.bpy);
    block.flags = data.flags;
    block.description = decode(m_finished.text(4));
    block.keep = m_blockRecordKeeps.value(block.name.toCaseFolded());
    if (m_doc.blockId(block.name)) {
        skipped(QStringLiteral("重复的块"));
        m_block = QStringLiteral("*duplicate*");
        return;
    }
    if (!m_doc.addBlock(block)) {
        skipped(QStringLiteral("BLOCK（无效数据）"));
        m_block = QStringLiteral("*invalid*");
        return;
    }
    m_blockOrder.push_back(m_block);
}

void DxfImporter::endBlock() {
    flushPending();
    m_block.clear();
    m_blockIsLayout = false;
}

// ------------------------------------------------------------------ entities from dxflib

void DxfImporter::addPolyline(const DL_PolylineData &) {
    // Its flags as objectFinished() read them (the first 70; dxflib takes the last when a header repeats
    // it): a polyline kept as read is not read a second time.
    const long flags = m_finished.integer(70, 0);
    if (m_finished.type() != "POLYLINE" || (flags & (8 | 16 | 64)) || outOfPlan())
        return; // lightweight polylines are read from their groups, meshes and 3D polylines kept as read
    Entity e = baseEntity();
    PolylineGeom g;
    g.lightweight = false;
    g.closed = flags & 1;
    g.elevation = m_finished.real(30, 0);
    g.constantWidth = m_finished.real(40, 0);
    e.geom = g;
    emitEntity(std::move(e));
}

void DxfImporter::addVertex(const DL_VertexData &data) {
    if (m_finished.type() != "VERTEX" || !m_pending)
        return;
    auto *pl = m_pending->entity.as<PolylineGeom>();
    if (!pl)
        return;
    VertexExtras extras;
    extras.startWidth = m_finished.real(40, 0);
    extras.endWidth = m_finished.real(41, 0);
    extras.xdata = xdataOf(m_finished, m_codec);
    if (!(m_finished.integer(70, 0) & (16 | 128))) // spline frame and face records are no vertices
        pl->vertices.append(PolylineVertex({data.x, data.y}, data.bulge), std::move(extras));
}

void DxfImporter::addSpline(const DL_SplineData &data) {
    if (splineInSpace())
        return; // kept as read (objectFinished); its points go nowhere
    Entity e = baseEntity();
    SplineGeom g;
    g.degree = int(data.degree);
    g.flags = data.flags;
    // The directions at the ends of a curve through fit points, when the file gives usable ones.
    const auto tangent = [&](int code) {
        const QPointF t(m_finished.real(code), m_finished.real(code + 10));
        return m_finished.has(code) && std::isfinite(t.x()) && std::isfinite(t.y()) ? t : QPointF();
    };
    g.startTangent = tangent(12);
    g.endTangent = tangent(13);
    e.geom = g;
    emitEntity(std::move(e));
}

void DxfImporter::addControlPoint(const DL_ControlPointData &data) {
    if (m_pending)
        if (auto *s = m_pending->entity.as<SplineGeom>()) {
            s->controlPoints.append({data.x, data.y});
            s->weights.append(data.w);
        }
}

void DxfImporter::addFitPoint(const DL_FitPointData &data) {
    if (m_pending)
        if (auto *s = m_pending->entity.as<SplineGeom>())
            s->fitPoints.append({data.x, data.y});
}

void DxfImporter::addKnot(const DL_KnotData &data) {
    if (m_pending)
        if (auto *s = m_pending->entity.as<SplineGeom>())
            s->knots.append(data.k);
}

void DxfImporter::addSolid(const DL_SolidData &data) {
    if (outOfPlan())
        return; // kept as read (objectFinished)
    Entity e = baseEntity();
    SolidGeom g;
    for (int i = 0; i < 4; ++i)
        g.corners[size_t(i)] = {data.x[i], data.y[i]};
    e.geom = g;
    emitEntity(std::move(e));
}

void DxfImporter::addLeader(const DL_LeaderData &data) {
    Entity e = baseEntity();
    LeaderGeom g;
    g.arrowHead = data.arrowHeadFlag != 0;
    g.pathType = data.leaderPathType;
    g.textHeight = data.textAnnotationHeight;
    g.textWidth = data.textAnnotationWidth;
    const QString style = decode(m_finished.text(3));
    if (!style.isEmpty())
        g.style = style;
    e.geom = g;
    emitEntity(std::move(e));
}

void DxfImporter::addLeaderVertex(const DL_LeaderVertexData &data) {
    if (m_pending)
        if (auto *l = m_pending->entity.as<LeaderGeom>())
            l->vertices.append({data.x, data.y});
}

// ------------------------------------------------------------------ placing entities

void DxfImporter::emitEntity(Entity entity) {
    // The entity waits until its object is complete: vertices, points or attributes may still come.
    flushPending();
    Pending p;
    p.entity = std::move(entity);
    const Extrusion extrusion = extrusionOf(m_finished);
    // Kinds drawn in a plane come here in the plan or seen from below (the others are kept as read); a
    // line, a point or a leader keeps its extrusion among its fields. A spline here lies in the plan: its
    // points are the world's, and a normal pointing down changes none of them.
    p.mirrored = extrusion == Extrusion::Mirrored && isOutOfPlanKind(m_finished.type());
    if (m_section == Section::Blocks && !m_block.isEmpty()) {
        p.container = m_block;
        p.inPaperSpace = isPaperSpaceBlock(m_block);
    } else if (m_section == Section::Entities) {
        p.inPaperSpace = m_finished.integer(67, 0) != 0;
        if (p.inPaperSpace) {
            const QString owner =
                m_blockRecordNames.value(QString::fromStdString(m_finished.text(330)).toUpper());
            p.container = isPaperSpaceBlock(owner) ? owner : QStringLiteral("*Paper_Space");
        }
    } else {
        return; // entities outside the drawing sections are not read
    }
    m_pending = std::move(p);
}

void DxfImporter::flushPending() {
    if (!m_pending)
        return;
    Pending p = std::move(*m_pending);
    m_pending.reset();
    if (!p.skipAs.isEmpty()) {
        skipped(p.skipAs);
        return;
    }
    if (p.mirrored) {
        mirrorToWorld(p.entity);
        mirrorFieldsToWorld(p.entity.keep, p.entity.type());
    }
    if (auto *pl = p.entity.as<PolylineGeom>())
        pl->vertices.squeeze(); // its vertices came one record at a time
    completeRaw(p.entity);
    if (!p.parts.empty() && p.entity.keep.hasHandle()) {
        EntityKeep keep = p.entity.keep.value();
        keep.parts = std::move(p.parts);
        p.entity.keep = EntityKeepRef(std::move(keep));
    }
    if (p.container == QLatin1String("*duplicate*") || p.container == QLatin1String("*invalid*")) {
        skipped(typeName(p.entity));
        return;
    }
    if (isModelSpaceBlock(p.container)) {
        m_blockEntities[QStringLiteral("*Model_Space")].push_back(std::move(p.entity));
    } else if (p.inPaperSpace) {
        m_paperEntities[p.container].push_back(std::move(p.entity));
    } else if (!p.container.isEmpty()) {
        m_blockEntities[p.container].push_back(std::move(p.entity));
    } else {
        addToContainer(std::move(p));
    }
}

bool DxfImporter::prepare(Entity &e) {
    auto fixLayer = [this](QString &layer) {
        if (layer.isEmpty()) {
            layer = QStringLiteral("0");
        } else if (!isValidLayerName(layer)) {
            layer = sanitizedName(layer);
            repaired(QStringLiteral("无效的图层名称"));
        }
        ensureLayer(layer);
    };
    auto fixLinetype = [this](QString &linetype) {
        if (isByLayerOrByBlock(linetype) || m_doc.linetypeId(linetype) || standardLinetype(linetype))
            return;
        if (isValidTableName(linetype) && m_doc.addLinetype(Linetype{linetype, QString(), {}})) {
            repaired(QStringLiteral("线型定义缺失"));
            return;
        }
        linetype = QStringLiteral("ByLayer");
        repaired(QStringLiteral("无效的线型"));
    };
    // A text's style and height as the drawing can show them: the style it names, or one made for it.
    auto fixStyleAndHeight = [this](auto &t) {
        if (!m_doc.textStyleId(t.style())) {
            TextStyle style;
            style.name = isValidTableName(t.style()) ? t.style() : QStringLiteral("Standard");
            if (!m_doc.textStyleId(style.name))
                m_doc.addTextStyle(style);
            t.setStyle(style.name);
            repaired(QStringLiteral("文字样式缺失"));
        }
        if (!(t.height > 0) || !std::isfinite(t.height)) {
            const TextStyle *style = m_doc.textStyle(m_doc.textStyleId(t.style()));
            t.height = style && style->fixedHeight > 0 ? style->fixedHeight : 2.5;
            repaired(QStringLiteral("文字高度"));
        }
    };
    auto fixText = [this, &fixStyleAndHeight](TextGeom &t) {
        fixStyleAndHeight(t);
        if (!(t.widthFactor() > 0))
            t.setWidthFactor(1);
        m_shared.share(t.text);
        m_textLooks.share(t);
    };
    // Most entities name layers and linetypes that need no repair: their shared value stays as it is.
    auto fixProps = [&](SharedProps &props) {
        QString layer = props->layer, linetype = props->linetype;
        fixLayer(layer);
        fixLinetype(linetype);
        if (layer == props->layer && linetype == props->linetype)
            return;
        EntityProps fixed = *props;
        fixed.layer = layer;
        fixed.linetype = linetype;
        m_props.share(props, std::move(fixed));
    };
    fixProps(e.props);
    if (auto *t = e.as<TextGeom>())
        fixText(*t);
    if (auto *insert = e.as<InsertGeom>())
        m_shared.share(insert->block);
    if (auto *a = e.as<AttributeGeom>()) {
        fixText(a->text);
        if (a->tag.contains(QLatin1Char(' ')))
            a->tag.replace(QLatin1Char(' '), QLatin1Char('_'));
    }
    if (auto *m = e.as<MTextGeom>()) {
        fixStyleAndHeight(*m);
        if (!(m->lineSpacing() > 0))
            m->setLineSpacing(1);
        if (!(m->width >= 0))
            m->width = 0;
        m_shared.share(m->text);
        m_textLooks.share(*m);
    }
    if (auto *insert = e.as<InsertGeom>()) {
        for (Attribute &a : insert->attributes) {
            fixProps(a.props);
            fixText(a.geom.text);
        }
    }
    if (auto *dim = e.as<DimensionGeom>()) {
        if (!dim->block.isEmpty() && !m_doc.blockId(dim->block)) {
            dim->block.clear();
            repaired(QStringLiteral("标注的图块缺失"));
        }
    }
    if (auto *leader = e.as<LeaderGeom>()) {
        if (leader->vertices.size() < 2)
            return false;
    }
    return true;
}

void DxfImporter::addToContainer(Pending pending) {
    ObjectId owner = m_doc.modelSpace();
    if (!pending.container.isEmpty() && !pending.inPaperSpace)
        owner = m_doc.blockId(pending.container);
    if (!owner)
        return;
    Entity &e = pending.entity;
    // The type name is made only for a report: a QString per loaded entity costs a malloc each.
    if (!prepare(e)) {
        skipped(QStringLiteral("%1（无效数据）").arg(typeName(e)));
        return;
    }
    if (const auto *insert = e.as<InsertGeom>()) {
        if (!m_doc.blockId(insert->block) || isModelSpaceBlock(insert->block) ||
            isPaperSpaceBlock(insert->block)) {
            skipped(QStringLiteral("INSERT（块不存在）"));
            return;
        }
    }
    // A reference that closes a cycle of blocks is kept: the display shows it as its frame.
    if (!m_doc.addEntity(owner, std::move(e), nullptr, Document::BlockCycles::Keep)) {
        skipped(QStringLiteral("%1（无效数据）").arg(typeName(e)));
        return;
    }
    ++m_report.entities;
}

// The blocks ordered so that every block comes before the blocks it names (as far as cycles allow):
// filled in this order, the model's cycle check on each insert finds the named block still empty,
// so it stays cheap however deep the nesting and whatever order the file lists the blocks in.
std::vector<QString> DxfImporter::parentsFirst() const {
    QHash<QString, QString> byKey; // case-folded name -> name as buffered
    for (const QString &name : m_blockOrder)
        byKey.insert(name.toCaseFolded(), name);
    QSet<QString> seen;
    std::vector<QString> postOrder;
    struct Frame {
        QString name;
        const std::vector<Entity> *entities;
        size_t next;
    };
    static const std::vector<Entity> none;
    for (const QString &root : m_blockOrder) {
        if (seen.contains(root))
            continue;
        seen.insert(root);
        std::vector<Frame> stack;
        auto push = [&](const QString &name) {
            const auto it = m_blockEntities.find(name);
            stack.push_back(Frame{name, it == m_blockEntities.end() ? &none : &it->second, 0});
        };
        push(root);
        while (!stack.empty()) {
            Frame &top = stack.back();
            if (top.next < top.entities->size()) {
                const QString child =
                    byKey.value(referencedBlock((*top.entities)[top.next++]).toCaseFolded());
                if (!child.isEmpty() && !seen.contains(child)) {
                    seen.insert(child);
                    push(child);
                }
                continue;
            }
            postOrder.push_back(top.name);
            stack.pop_back();
        }
    }
    std::reverse(postOrder.begin(), postOrder.end());
    return postOrder;
}

void DxfImporter::addBufferedBlockEntities() {
    if (m_blocksDone)
        return;
    m_blocksDone = true;
    for (const QString &name : parentsFirst()) {
        auto it = m_blockEntities.find(name);
        if (it == m_blockEntities.end())
            continue;
        for (Entity &e : it->second) {
            Pending p;
            p.entity = std::move(e);
            p.container = name;
            addToContainer(std::move(p));
        }
        m_blockEntities.erase(it);
    }
    auto model = m_blockEntities.find(QStringLiteral("*Model_Space"));
    if (model != m_blockEntities.end()) {
        for (Entity &e : model->second) {
            Pending p;
            p.entity = std::move(e);
            addToContainer(std::move(p));
        }
        m_blockEntities.erase(model);
    }
}

// ------------------------------------------------------------------ the end

void DxfImporter::finish() {
    // The last object has no "0" group after it when the stream ended early.
    flushPending();
    addBufferedBlockEntities();

    // Paper layouts, in tab order, with their entities.
    std::stable_sort(m_layouts.begin(), m_layouts.end(),
                     [](const LayoutInfo &a, const LayoutInfo &b) { return a.tabOrder < b.tabOrder; });
    int tab = 1;
    auto addLayout = [&](const QString &wanted, std::vector<Entity> *entities) {
        QString name = wanted.isEmpty() ? QStringLiteral("Layout%1").arg(tab) : wanted;
        for (int n = 2; m_doc.layoutId(name); ++n)
            name = QStringLiteral("%1 (%2)").arg(wanted).arg(n);
        ObjectId id = kNoObject;
        if (!m_doc.addLayout(Layout{name, tab++}, &id))
            return;
        if (!entities)
            return;
        for (Entity &e : *entities) {
            if (!prepare(e)) {
                skipped(QStringLiteral("%1（无效数据）").arg(typeName(e)));
                continue;
            }
            if (m_doc.addEntity(id, std::move(e)))
                ++m_report.entities;
            else
                skipped(QStringLiteral("%1（无效数据）").arg(typeName(e)));
        }
    };
    for (const LayoutInfo &info : m_layouts) {
        if (info.name.compare(QLatin1String("Model"), Qt::CaseInsensitive) == 0)
            continue;
        const QString block = m_blockRecordNames.value(info.blockRecord);
        auto it = m_paperEntities.find(block);
        if (it == m_paperEntities.end() && m_layouts.size() <= 2) // a single layout owns *Paper_Space
            it = m_paperEntities.find(QStringLiteral("*Paper_Space"));
        if (it != m_paperEntities.end()) {
            addLayout(info.name, &it->second);
            m_paperEntities.erase(it);
        } else {
            addLayout(info.name, nullptr);
        }
    }
    for (auto &rest : m_paperEntities)
        addLayout(QString(), &rest.second);
    if (m_doc.layouts().size() < 2)
        addLayout(QStringLiteral("Layout1"), nullptr);

    // Drawing variables kept by the engine.
    static const char *const kept[] = {"LTSCALE",   "LWDISPLAY", "CELTYPE", "CELWEIGHT", "TEXTSIZE",
                                       "TEXTSTYLE", "PDMODE",    "PDSIZE",  "INSUNITS",  "MEASUREMENT"};
    for (const char *name : kept) {
        const QString key = QStringLiteral("$") + QLatin1String(name);
        if (m_header.contains(key) && !m_doc.setVariable(QLatin1String(name), m_header.value(key)))
            repaired(QStringLiteral("无效的系统变量"));
    }
    // Writers commonly name a current dimension style their table lacks (ezdxf's "ISO-25"): the
    // drawing then draws in "Standard", as other programs do, and nothing is said.
    const QString dimStyle = m_header.value(QStringLiteral("$DIMSTYLE")).toString();
    if (!dimStyle.isEmpty() && m_doc.dimStyleId(dimStyle))
        m_doc.setVariable(QStringLiteral("DIMSTYLE"), dimStyle);
    if (m_header.contains(QStringLiteral("$CECOLOR"))) {
        const CadColor c = CadColor::fromIndex(m_header.value(QStringLiteral("$CECOLOR")).toInt());
        if (!c.isValid() || !m_doc.setCurrentColor(c))
            repaired(QStringLiteral("无效的系统变量"));
    }

    keepDrawing();

    // The current layer, then the frozen layers (the current one cannot be frozen).
    const QString current = m_header.value(QStringLiteral("$CLAYER")).toString();
    if (!current.isEmpty() && !m_doc.setCurrentLayer(current))
        repaired(QStringLiteral("当前图层"));
    for (const QString &name : m_frozenLayers) {
        const ObjectId id = m_doc.layerId(name);
        if (!id)
            continue;
        Layer frozen = *m_doc.layer(id);
        frozen.frozen = true;
        if (!m_doc.setLayer(id, frozen))
            repaired(QStringLiteral("当前图层不能冻结"));
    }
}

void DxfImporter::keepDrawing() {
    // Block records without a block definition (other programs write such) are kept as they are.
    for (auto &[folded, record] : m_blockRecords) {
        if (!m_doc.blockId(folded) && !isModelSpaceBlock(folded) && !isPaperSpaceBlock(folded))
            m_keep.tables["BLOCK_RECORD"].push_back(std::move(record));
    }
    m_blockRecords.clear();
    const QString seed = m_header.value(QStringLiteral("$HANDSEED")).toString().trimmed();
    m_keep.handseed = DxfHandles::parse(seed.toStdString());
    m_keep.header = m_headerKeep.finish();
    if (m_headerKeep.overCaps() > 0)
        skipped(QStringLiteral("文件头变量（超出上限）"), m_headerKeep.overCaps());
    if (m_headerKeep.withoutValue() > 0)
        skipped(QStringLiteral("文件头变量（无值）"), m_headerKeep.withoutValue());
    m_keep.version = m_header.value(QStringLiteral("$ACADVER")).toString().trimmed().toUpper().toStdString();
    m_keep.headerDimensions = dimensionVariables(m_doc);
    // The root dictionary is the first one, owned by nothing; its ACAD_LAYOUT entry and the layouts are
    // written by the engine itself from its own layouts.
    for (const RawRecord &r : m_objects) {
        if (r.type != "DICTIONARY")
            continue;
        std::string handle;
        for (size_t i = 0; i < r.groups.size(); ++i) {
            const RawGroup &g = r.groups[i];
            if (g.code == 5)
                handle = g.value;
            else if (g.code == 3 && g.value == "ACAD_LAYOUT" && i + 1 < r.groups.size())
                m_keep.layoutDictionary = r.groups[i + 1].value;
        }
        m_keep.rootDictionary = handle;
        break;
    }
    for (std::string *h : {&m_keep.rootDictionary, &m_keep.layoutDictionary})
        std::transform(h->begin(), h->end(), h->begin(),
                       [](unsigned char c) { return char(std::toupper(c)); });
    for (RawRecord &r : m_objects) {
        const RawObject probe = [&] {
            RawObject o;
            o.reset(r.type);
            for (const RawGroup &g : r.groups)
                if (g.code == 5)
                    o.append(5, g.value);
            return o;
        }();
        if (!m_keep.layoutDictionary.empty() && handleOf(probe) == m_keep.layoutDictionary)
            continue;
        m_keep.objects.push_back(std::move(r));
    }
    m_objects.clear();
    if (m_keep.rootDictionary.empty())
        m_keep.objects.clear(); // objects nothing reaches (a file without a root dictionary)
    m_keep.fileHandles = HandleSet(m_fileHandles.data(), m_fileHandles.size());
    decltype(m_fileHandles)().swap(m_fileHandles);
    m_doc.setDrawingKeep(std::make_shared<const DrawingKeep>(std::move(m_keep)));
}

} // namespace cad
