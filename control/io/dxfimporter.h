#pragma once

// The dxflib creation interface that fills a Document. Every group passes through takeGroup, which
// keeps the raw groups of the object being finished; most entity kinds are
// read from those. dxflib reads the header, the tables, blocks, polylines, splines, solids and leaders
// and calls back with them.
// Internal to the reader.

#include "bulkmemory.h"
#include "document.h"
#include "dxfgroupuse.h"
#include "dxfheader.h"
#include "dxfparserfeed.h"
#include "dxfrawkeep.h"
#include "dxfsharedstrings.h"
#include "dxfrawobject.h"
#include "dxfreader.h"
#include "dxftextcodec.h"

#include <dxflib/dl_creationadapter.h>

#include <QHash>
#include <QSet>
#include <map>
#include <optional>
#include <vector>

namespace cad {

class DxfImporter : public DL_CreationAdapter, public DxfGroupSink {
  public:
    DxfImporter(Document &doc, ReadReport &report, const DxfTextCodec &codec);

    // Called once dxflib has read the whole stream: settles layouts, layers and variables.
    void finish();

    void takeGroup(int code, const std::string &value) override;
    // The most groups of one object held at once so far (what reading costs beyond what is kept).
    size_t mostGroupsHeld() const { return m_mostGroupsHeld; }
    // The header, the tables and the kinds read from dxflib's callbacks; every other object is read
    // from its raw groups alone.
    bool parserReadsCurrent() const override;
    void setVariableString(const std::string &key, const std::string &value, int code) override;
    void setVariableInt(const std::string &key, int value, int code) override;
    void setVariableDouble(const std::string &key, double value, int code) override;

    void addLayer(const DL_LayerData &data) override;
    void addLinetype(const DL_LinetypeData &data) override;
    void addLinetypeDash(double length) override;
    void addTextStyle(const DL_StyleData &data) override;
    void addBlock(const DL_BlockData &data) override;
    void endBlock() override;

    void addPolyline(const DL_PolylineData &data) override;
    void addVertex(const DL_VertexData &data) override;
    void addSpline(const DL_SplineData &data) override;
    void addControlPoint(const DL_ControlPointData &data) override;
    void addFitPoint(const DL_FitPointData &data) override;
    void addKnot(const DL_KnotData &data) override;
    void addSolid(const DL_SolidData &data) override;
    void addLeader(const DL_LeaderData &data) override;
    void addLeaderVertex(const DL_LeaderVertexData &data) override;

  private:
    enum class Section { None, Header, Classes, Tables, Blocks, Entities, Objects, Other };
    struct Pending {
        Entity entity;
        QString container; // block name, "" = model space, or a paper space block name
        bool inPaperSpace = false;
        bool mirrored = false; // drawn on a plane seen from below: mirror once complete
        QString skipAs;        // not kept: counted under this name
        std::vector<unsigned long> parts; // handles of its vertices, attributes and end mark
    };
    void notePart(); // the vertex, attribute or end mark just finished belongs to the pending entity

    DxfGroupUse::Part partOf(const std::string &type) const; // where an object starting now stands
    void objectFinished(); // the raw object in m_finished is complete
    void handleRawEntity();
    void handleTableExtras();
    void keepBlockBracket(); // the handle of a BLOCK or ENDBLK just finished
    void addDimStyle();
    void handleObjectExtras();
    // Kept as its raw groups; `report`: counted among the kinds the engine does not interpret.
    void handleUnknownEntity(bool report = true);
    // The object just finished is drawn in a plane that is not the plan's (kept as read, outofplan.h).
    bool outOfPlan() const;
    // A spline with points off the plan's level or in a plane that is not the plan's: kept as read.
    bool splineInSpace() const;
    bool appendToRawSequence();       // a VERTEX or SEQEND of a raw polyline mesh
    void completeRaw(Entity &entity); // builds what the view draws for a raw entity
    void keepDrawing();               // hands the kept tables, objects and classes to the document
    Entity baseEntity();
    void emitEntity(Entity entity);
    void flushPending();
    void addToContainer(Pending pending);
    void addBufferedBlockEntities();
    std::vector<QString> parentsFirst() const;
    bool prepare(Entity &entity);
    QString decode(const std::string &bytes) const { return m_codec.decode(bytes); }
    void addLinetypeRecord(); // the LTYPE entry just finished
    void skipped(const QString &what, int n = 1) { m_report.skipped[what] += n; }
    void repaired(const QString &what) { m_report.repaired[what] += 1; }
    void ensureLayer(const QString &name);

    Document &m_doc;
    ReadReport &m_report;
    DxfTextCodec m_codec;

    Section m_section = Section::None;
    bool m_expectSectionName = false;
    RawObject m_current;  // the object whose groups are arriving
    RawObject m_finished; // the object dxflib is finishing (its callbacks come now)
    DxfGroupUse m_use;    // which groups of m_current are held
    static constexpr size_t kFirstCompaction = 1024;
    size_t m_groupsSeen = 0; // groups of m_current read, held or not
    size_t m_compactAt = kFirstCompaction;
    size_t m_mostGroupsHeld = 0;

    // Tables.
    std::vector<QString> m_frozenLayers; // frozen in the file: frozen once the current layer is known
    QHash<QString, QString> m_blockRecordNames;                           // handle -> block record name
    QHash<QString, std::shared_ptr<const RecordKeep>> m_blockRecordKeeps; // case-folded name -> extras
    struct LayoutInfo {
        QString name;
        int tabOrder = 0;
        QString blockRecord; // handle
    };
    std::vector<LayoutInfo> m_layouts;
    std::vector<std::pair<QString, RawRecord>> m_blockRecords; // case-folded name, record as read
    std::string m_bracketBlock; // case-folded name of the block whose BLOCK came last
    QHash<QString, QVariant> m_header;
    DxfHeaderReader m_headerKeep; // the header's variables as read, kept for the save
    QSet<QString> m_dimStyles; // non-standard dimension styles defined in the file (case-folded)

    // What is kept without being interpreted.
    DrawingKeep m_keep;
    // As read, held compactly once the file is read; megabytes for a large drawing, so taken from (and
    // given back to) the system directly.
    std::vector<unsigned long, BulkAllocator<unsigned long>> m_fileHandles;
    DxfSharedStrings m_shared;
    TextLookPool m_textLooks; // names and short texts of the entities read
    SharedPropsPool m_props;  // the common properties of the entities and attributes read
    QHash<QString, double> m_dimTextHeights; // case-folded dimension style -> DIMTXT
    std::vector<RawRecord> m_objects;
    std::shared_ptr<std::vector<RawRecord>> m_rawRecords; // those of the raw entity still being read

    // Blocks and entities.
    QString m_block; // the block being read, empty outside BLOCK/ENDBLK
    bool m_blockIsLayout = false;
    std::map<QString, std::vector<Entity>> m_blockEntities; // by block name, in file order
    std::vector<QString> m_blockOrder;
    std::map<QString, std::vector<Entity>> m_paperEntities; // by paper space block name
    std::optional<Pending> m_pending; // an entity still collecting vertices/attributes/points
    bool m_blocksDone = false;
};

} // namespace cad
