#include "dxfwriter.h"

#include "checkedfilewriter.h"
#include "dxfentitywriter.h"
#include "dxfheader.h"
#include "dxfhandles.h"
#include "dxfmemorywriter.h"
#include "dxfmovedpictures.h"
#include "dxfrawobject.h"
#include "dxftextcodec.h"

#include <QFileInfo>
#include <QSet>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace cad {

namespace {

// The code page drawings are written in: GBK holds every Chinese character the users write. A drawing
// with texts GBK lacks is written as R2007 in UTF-8 instead: escapes ("\U+XXXX") in table names make
// the file unreadable to strict readers.
const char kCodepage[] = "ANSI_936";

struct LayoutOut {
    ObjectId id = kNoObject;
    QString name;
    QString blockName; // *Model_Space, *Paper_Space, *Paper_Space0, ...
    int tabOrder = 0;
    unsigned long layoutHandle = 0, recordHandle = 0;
    const RawRecord *kept = nullptr; // the LAYOUT object the file held for it
};

struct BlockOut {
    ObjectId id = kNoObject; // kNoObject for layout blocks
    QString name;
    unsigned long recordHandle = 0;
    const LayoutOut *layout = nullptr;
    const MovedPicture *moved = nullptr; // content written transformed (a moved dimension's picture)
};

class Writer {
public:
    Writer(const Document &doc, bool unicode)
        : m_doc(doc), m_keep(doc.drawingKeep()), m_version(savedDxfVersion(m_keep, unicode)),
          m_codec(DxfTextCodec::forFile(QLatin1String(m_version), kCodepage)), m_handles(m_keep) {}

    // Characters the code page could not hold (0 for UTF-8).
    int escapes() const { return m_codec.escapes(); }

    // Everything after the header goes to `body` as it is made (in memory without one); the header,
    // which names the handle seed known only once the rest is written, comes last into `header`.
    // False when the sink failed.
    bool run(DxfMemoryWriter::Sink body, QByteArray *header, QByteArray *content = nullptr) {
        planLayouts();
        planHandles();
        DxfMemoryWriter rest(m_codec);
        if (body)
            rest.streamTo(std::move(body));
        writeClasses(rest);
        writeTables(rest);
        writeBlocks(rest);
        writeEntities(rest);
        writeObjects(rest);
        rest.dxfEOF();
        if (!rest.finish())
            return false;
        if (content)
            *content = rest.data();
        DxfMemoryWriter head(m_codec);
        writeHeader(head);
        *header = head.data();
        return true;
    }

private:
    unsigned long take() { return m_handles.take(); }
    // The handle a record of the drawing's file had (by table and name), when it is still free.
    unsigned long kept(const char *table, const QString &name) {
        return m_keep ? m_handles.claimOrTake(m_keep->handle(table, name.toCaseFolded().toStdString())) : take();
    }
    // The same for a record that carries its file's handle with it (it follows a rename).
    unsigned long kept(const char *table, const QString &name,
                       const std::shared_ptr<const RecordKeep> &keep) {
        if (keep && !keep->handle.empty())
            if (const unsigned long h = m_handles.claim(keep->handle))
                return h;
        return kept(table, name);
    }
    // The file's LAYOUT object of a layout, when it has the groups the engine writes itself.
    const RawRecord *keptLayout(const QString &name) const {
        if (!m_keep)
            return nullptr;
        const auto it = m_keep->layouts.find(name.toCaseFolded().toStdString());
        if (it == m_keep->layouts.end())
            return nullptr;
        bool inLayout = false, named = false, owned = false;
        for (const RawGroup &g : it->second.groups) {
            if (g.code == 100)
                inLayout = g.value == "AcDbLayout";
            named = named || (inLayout && g.code == 1);
            owned = owned || (inLayout && g.code == 330);
        }
        return named && owned ? &it->second : nullptr;
    }
    const RecordKeep *layoutRecordKeep(const QString &blockName) const {
        if (!m_keep)
            return nullptr;
        const auto it = m_keep->layoutRecords.find(blockName.toCaseFolded().toStdString());
        return it == m_keep->layoutRecords.end() ? nullptr : &it->second;
    }

    // The block record a paper layout had in the file ("*Paper_Space3"), by the LAYOUT object kept for
    // it; empty when none.
    QString fileBlockName(const QString &layout) const {
        if (!m_keep)
            return QString();
        const auto it = m_keep->layouts.find(layout.toCaseFolded().toStdString());
        if (it == m_keep->layouts.end())
            return QString();
        std::string record;
        bool inLayout = false;
        for (const RawGroup &g : it->second.groups) {
            if (g.code == 100)
                inLayout = g.value == "AcDbLayout";
            else if (inLayout && g.code == 330)
                record = QString::fromStdString(g.value).toUpper().toStdString();
        }
        static const std::string prefix = "BLOCK_RECORD\t*paper_space";
        for (const auto &[key, handle] : m_keep->handles)
            if (!record.empty() && handle == record && key.compare(0, prefix.size(), prefix) == 0)
                return QStringLiteral("*Paper_Space") + QString::fromStdString(key.substr(prefix.size()));
        return QString();
    }

    // Each paper layout keeps the block record it had in the file (its handle, and what its extension
    // dictionary holds, such as its draw order, go with the name); the others take free names. One of
    // them is "*Paper_Space", the layout whose entities stand in the ENTITIES section.
    void planLayouts() {
        int paper = 0;
        QSet<QString> taken;
        for (ObjectId id : m_doc.layouts()) {
            const Layout *layout = m_doc.layout(id);
            LayoutOut out;
            out.id = id;
            out.name = layout->name;
            out.tabOrder = layout->isModel() ? 0 : ++paper;
            if (layout->isModel()) {
                out.blockName = QStringLiteral("*Model_Space");
            } else {
                const QString kept = fileBlockName(layout->name);
                if (!kept.isEmpty() && !taken.contains(kept.toCaseFolded())) {
                    out.blockName = kept;
                    taken.insert(kept.toCaseFolded());
                }
            }
            m_layouts.push_back(out);
        }
        const auto isPaper = [](const LayoutOut &l) { return l.blockName != QLatin1String("*Model_Space"); };
        const auto active = [](const LayoutOut &l) { return l.blockName == QLatin1String("*Paper_Space"); };
        if (std::none_of(m_layouts.begin(), m_layouts.end(), active)) {
            for (LayoutOut &l : m_layouts)
                if (isPaper(l) && l.blockName.isEmpty()) {
                    l.blockName = QStringLiteral("*Paper_Space");
                    break;
                }
        }
        if (std::none_of(m_layouts.begin(), m_layouts.end(), active)) // every layout had another record
            for (LayoutOut &l : m_layouts)
                if (isPaper(l)) {
                    l.blockName = QStringLiteral("*Paper_Space");
                    break;
                }
        int next = 0;
        for (LayoutOut &l : m_layouts) {
            if (!l.blockName.isEmpty())
                continue;
            while (taken.contains(QStringLiteral("*paper_space%1").arg(next)))
                ++next;
            l.blockName = QStringLiteral("*Paper_Space%1").arg(next++);
        }
    }

    void planHandles() {
        m_tables.clear();
        for (const char *t : {"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW", "UCS", "APPID", "DIMSTYLE", "BLOCK_RECORD"})
            m_tables.insert(QLatin1String(t), m_keep ? m_handles.claimOrTake(m_keep->handle("TABLE", t)) : take());
        if (m_keep && !m_keep->rootDictionary.empty()) {
            m_rootDict = m_handles.claimOrTake(m_keep->rootDictionary);
            m_layoutDict = m_handles.claimOrTake(m_keep->layoutDictionary);
        } else {
            m_rootDict = take();
            m_groupDict = take();
            m_layoutDict = take();
        }
        for (LayoutOut &l : m_layouts) {
            l.kept = keptLayout(l.name);
            l.layoutHandle = l.kept ? m_handles.claimOrTake(ownHandle(*l.kept)) : take();
            l.recordHandle = kept("BLOCK_RECORD", l.blockName);
            m_blocks.push_back(BlockOut{kNoObject, l.blockName, l.recordHandle, &l});
        }
        for (ObjectId id : m_doc.blocks())
            m_blocks.push_back(BlockOut{id, m_doc.nameOf(id),
                                        kept("BLOCK_RECORD", m_doc.nameOf(id), m_doc.block(id)->keep),
                                        nullptr});
        m_pictures = planMovedPictures(m_doc);
        for (const MovedPicture &picture : m_pictures.blocks) {
            if (picture.copy) {
                m_blocks.push_back(BlockOut{picture.block, picture.name, take(), nullptr, &picture});
                continue;
            }
            for (BlockOut &b : m_blocks)
                if (b.id == picture.block)
                    b.moved = &picture;
        }
        for (ObjectId id : m_doc.linetypes())
            m_recordHandles[id] = kept("LTYPE", m_doc.nameOf(id));
        for (ObjectId id : m_doc.layers())
            m_recordHandles[id] = kept("LAYER", m_doc.nameOf(id), m_doc.layer(id)->keep);
        for (ObjectId id : m_doc.textStyles())
            m_recordHandles[id] = kept("STYLE", m_doc.nameOf(id), m_doc.textStyle(id)->keep);
        for (ObjectId id : m_doc.dimStyles())
            m_recordHandles[id] = kept("DIMSTYLE", m_doc.nameOf(id), m_doc.dimStyle(id)->keep);
        if (!m_keep)
            return;
        for (const auto &table : m_keep->tables)
            for (const RawRecord &r : table.second)
                m_keptRecordHandles[&r] = m_handles.claimOrTake(ownHandle(r));
        // Entities keep their handles (the first of several copies does), so objects that refer to
        // them still find them.
        for (ObjectId owner : m_doc.layouts() + m_doc.blocks()) {
            std::vector<bool> &kept = m_keptEntityHandles[owner];
            m_doc.forEachEntity(owner, [&](ObjectId, const Entity &e) {
                const bool won = e.keep.hasHandle() && m_handles.claim(e.keep.handle());
                kept.push_back(won);
                // An attribute with an extension dictionary (its fields) keeps its handle with it.
                if (const auto *insert = won ? e.as<InsertGeom>() : nullptr)
                    for (const Attribute &a : insert->attributes)
                        if (!a.keep.appData().empty() && a.keep.hasHandle())
                            m_handles.claim(a.keep.handle());
            });
        }
        planObjects();
    }

    static std::string ownHandle(const RawRecord &r) {
        for (const RawGroup &g : r.groups)
            if (g.code == 5 || g.code == 105)
                return g.value;
        return std::string();
    }

    // The owner of a kept object: its first 330 outside application data and before its first subclass
    // (a later 330 is data: a layout's block record, a draw-order table's block; some writers give no
    // owner at all).
    static std::string ownerOf(const RawRecord &r) {
        bool inAppData = false;
        for (const RawGroup &g : r.groups) {
            if (g.code == 102)
                inAppData = !g.value.empty() && g.value[0] == '{';
            else if (g.code == 100 && !inAppData)
                break;
            else if (g.code == 330 && !inAppData)
                return g.value;
        }
        return std::string();
    }

    // Kept objects stay unless what owns them is gone (an erased entity's extension dictionary, the
    // records inside it, an erased image's reactor).
    void planObjects() {
        if (m_keep->rootDictionary.empty())
            return;
        std::vector<const RawRecord *> candidates;
        std::unordered_set<unsigned long> alive;
        for (const RawRecord &r : m_keep->objects) {
            const unsigned long h = DxfHandles::parse(ownHandle(r));
            if (h && m_handles.isUsed(h) && h != m_rootDict)
                continue; // taken by a record the engine writes itself
            candidates.push_back(&r);
            alive.insert(h);
        }
        std::vector<char> dropped(candidates.size(), 0);
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t i = 0; i < candidates.size(); ++i) {
                if (dropped[i])
                    continue;
                const unsigned long owner = DxfHandles::parse(ownerOf(*candidates[i]));
                if (owner && m_handles.isReserved(owner) && !m_handles.isUsed(owner) && !alive.count(owner)) {
                    dropped[i] = 1;
                    alive.erase(DxfHandles::parse(ownHandle(*candidates[i])));
                    changed = true;
                }
            }
        }
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (dropped[i])
                continue;
            const std::string h = ownHandle(*candidates[i]);
            if (DxfHandles::parse(h) != m_rootDict)
                m_handles.claim(h);
            m_objects.push_back(candidates[i]);
        }
    }

    // A kept table record or object: its handle as planned, its owner as given (0 = as kept). Only its
    // first handle group is its own handle; a later one refers to something else (the sort handles of a
    // draw-order table) and is written as any handle reference is.
    void writeKeptRecord(DxfMemoryWriter &w, const RawRecord &r, unsigned long handle, unsigned long owner) const {
        w.dxfString(0, r.type);
        RawGroups groups;
        groups.reserve(r.groups.size());
        bool ownerDone = false, inAppData = false, handleDone = false;
        const bool dictionary = r.type == "DICTIONARY";
        const bool drawOrder = r.type == "SORTENTSTABLE";
        for (size_t i = 0; i < r.groups.size(); ++i) {
            const RawGroup &g = r.groups[i];
            if (g.code == 102)
                inAppData = !g.value.empty() && g.value[0] == '{';
            if ((g.code == 5 || g.code == 105) && !handleDone) {
                handleDone = true;
                if (handle) {
                    w.dxfHandle(g.code, handle);
                    continue;
                }
            }
            // A draw-order entry of an entity that is gone goes with its sort handle.
            if (drawOrder && g.code == 331 && m_handles.isDangling(g.value)) {
                if (i + 1 < r.groups.size() && r.groups[i + 1].code == 5)
                    ++i;
                continue;
            }
            // The owner group comes before the first subclass: a record that gives none there gets one
            // when the owner is known, and a 330 after it is the record's data, written as read.
            if (g.code == 100 && !inAppData && !ownerDone) {
                ownerDone = true;
                if (owner)
                    groups.push_back(RawGroup{330, hex(owner)});
            }
            if (g.code == 330 && !inAppData && !ownerDone) {
                ownerDone = true;
                if (owner) {
                    groups.push_back(RawGroup{330, hex(owner)});
                    continue;
                }
            }
            // A dictionary entry whose object is gone goes with its name.
            if (dictionary && g.code == 3 && i + 1 < r.groups.size() && r.groups[i + 1].code >= 350 &&
                r.groups[i + 1].code <= 360 && m_handles.isDangling(r.groups[i + 1].value)) {
                ++i;
                continue;
            }
            groups.push_back(g);
        }
        DxfEntityWriter::writeGroups(w, m_handles, groups);
    }

    // A complex pattern goes back as read while its dashes are those read and every shape file
    // or text style its elements name is still written.
    bool keepsElements(const Linetype &lt) const {
        if (!lt.elements)
            return false;
        QVector<double> dashes;
        for (const RawGroup &g : *lt.elements) {
            if (g.code == 49)
                dashes.append(RawObject::toReal(g.value));
            else if (g.code == 340 &&
                     (!DxfHandles::parse(g.value) || !m_handles.isUsed(DxfHandles::parse(g.value))))
                return false;
        }
        return dashes == lt.dashes;
    }

    unsigned long recordOf(const QString &blockName) const {
        for (const BlockOut &b : m_blocks)
            if (b.name == blockName)
                return b.recordHandle;
        return 0;
    }

    // ---------------------------------------------------------------- header

    void writeHeader(DxfMemoryWriter &w) const {
        const unsigned long seed = std::max(m_handles.seed(), m_keep ? m_keep->handseed : 0);
        writeDxfHeader(w, m_doc, m_handles, DxfHeaderOut{m_version, kCodepage, seed});
    }

    void writeClasses(DxfMemoryWriter &w) const {
        w.sectionClasses();
        if (m_keep)
            for (const RawRecord &r : m_keep->classes)
                writeKeptRecord(w, r, 0, 0);
        w.sectionEnd();
    }

    // ---------------------------------------------------------------- tables

    unsigned long tableHead(DxfMemoryWriter &w, const char *name, int count) {
        const unsigned long h = m_tables.value(QLatin1String(name));
        w.dxfString(0, "TABLE");
        w.dxfString(2, name);
        w.dxfHandle(5, h);
        w.dxfHandle(330, 0);
        w.subClass("AcDbSymbolTable");
        w.dxfInt(70, count);
        return h;
    }

    void recordHead(DxfMemoryWriter &w, const char *type, const char *subclass, unsigned long table,
                    int handleCode = 5, unsigned long handle = 0, const RecordKeep *keep = nullptr) {
        w.dxfString(0, type);
        w.dxfHandle(handleCode, handle ? handle : take());
        if (keep)
            DxfEntityWriter::writeGroups(w, m_handles, keep->appData);
        w.dxfHandle(330, table);
        w.subClass("AcDbSymbolTableRecord");
        w.subClass(subclass);
    }

    void writeTables(DxfMemoryWriter &w) {
        w.sectionTables();
        // Viewports: as the file held them (with the active one's sun and view), else the view of the
        // model's extents.
        if (keptTable("VPORT")) {
            writeKeptTable(w, "VPORT");
        } else {
            const unsigned long t = tableHead(w, "VPORT", 1);
            recordHead(w, "VPORT", "AcDbViewportTableRecord", t);
            w.dxfString(2, "*Active");
            w.dxfInt(70, 0);
            w.point(10, 0, 0);
            w.point(11, 1, 1);
            Extents e = m_doc.extents(m_doc.modelSpace());
            if (!e.valid)
                e.add(0, 0);
            w.point(12, e.center().x(), e.center().y());
            w.point(13, 0, 0);
            w.point(14, 10, 10);
            w.point(15, 10, 10);
            w.point(16, 0, 0, 1);
            w.point(17, 0, 0, 0);
            w.dxfReal(40, std::max(e.height(), 1.0) * 1.1);
            w.dxfReal(41, 1.6);
            w.dxfReal(42, 50);
            w.dxfReal(43, 0);
            w.dxfReal(44, 0);
            w.dxfReal(50, 0);
            w.dxfReal(51, 0);
            w.dxfInt(71, 0);
            w.dxfInt(72, 1000);
            w.dxfInt(73, 1);
            w.dxfInt(74, 3);
            w.dxfInt(75, 0);
            w.dxfInt(76, 0);
            w.dxfInt(77, 0);
            w.dxfInt(78, 0);
            w.tableEnd();
        }
        // Linetypes.
        {
            const QVector<ObjectId> ids = m_doc.linetypes();
            const unsigned long t = tableHead(w, "LTYPE", ids.size());
            for (ObjectId id : ids) {
                const Linetype *lt = m_doc.linetype(id);
                recordHead(w, "LTYPE", "AcDbLinetypeTableRecord", t, 5, m_recordHandles[id]);
                w.dxfText(2, lt->name);
                w.dxfInt(70, 0);
                w.dxfText(3, lt->description);
                w.dxfInt(72, 65);
                w.dxfInt(73, lt->dashes.size());
                if (keepsElements(*lt)) { // its length first, then the elements
                    DxfEntityWriter::writeGroups(w, m_handles, *lt->elements);
                    continue;
                }
                w.dxfReal(40, lt->patternLength());
                for (double d : lt->dashes) {
                    w.dxfReal(49, d);
                    w.dxfInt(74, 0);
                }
            }
            w.tableEnd();
        }
        // Layers.
        {
            const QVector<ObjectId> ids = m_doc.layers();
            const unsigned long t = tableHead(w, "LAYER", ids.size());
            for (ObjectId id : ids) {
                const Layer *l = m_doc.layer(id);
                const RecordKeep *keep = l->keep.get();
                recordHead(w, "LAYER", "AcDbLayerTableRecord", t, 5, m_recordHandles[id], keep);
                w.dxfText(2, l->name);
                w.dxfInt(70, (l->frozen ? 1 : 0) | (l->locked ? 4 : 0) | (keep ? keep->flags : 0));
                const int index = l->color.index();
                w.dxfInt(62, l->on ? index : -index);
                if (l->color.isTrueColor())
                    w.dxfInt(420, int(l->color.rgb() & 0xffffff));
                w.dxfText(6, l->linetype);
                if (!l->plot)
                    w.dxfInt(290, 0);
                w.dxfInt(370, l->lineweight);
                writeRecordExtras(w, keep);
            }
            w.tableEnd();
        }
        // Text styles.
        {
            const QVector<ObjectId> ids = m_doc.textStyles();
            const std::vector<RawRecord> *shapeFiles = keptTable("STYLE");
            const unsigned long t =
                tableHead(w, "STYLE", ids.size() + int(shapeFiles ? shapeFiles->size() : 0));
            for (ObjectId id : ids) {
                const TextStyle *s = m_doc.textStyle(id);
                const RecordKeep *keep = s->keep.get();
                recordHead(w, "STYLE", "AcDbTextStyleTableRecord", t, 5, m_recordHandles[id], keep);
                w.dxfText(2, s->name);
                w.dxfInt(70, s->flags & ~1);
                w.dxfReal(40, s->fixedHeight);
                w.dxfReal(41, s->widthFactor);
                w.dxfReal(50, s->oblique);
                w.dxfInt(71, s->generation);
                // The last height used: the file's value in its own place, so that saving again
                // writes the same.
                const std::string *lastHeight = keep ? keep->find(42) : nullptr;
                if (lastHeight)
                    w.dxfString(42, *lastHeight);
                else
                    w.dxfReal(42, 2.5);
                w.dxfText(3, s->font);
                w.dxfText(4, s->bigFont);
                writeRecordExtras(w, keep, 42);
            }
            if (shapeFiles) // the unnamed shape-file entries, as read
                for (const RawRecord &r : *shapeFiles)
                    writeKeptRecord(w, r, m_keptRecordHandles.at(&r), t);
            w.tableEnd();
        }
        writeKeptTable(w, "VIEW");
        writeKeptTable(w, "UCS");
        {
            const std::vector<RawRecord> *apps = keptTable("APPID");
            const bool hasAcad = apps && std::any_of(apps->begin(), apps->end(), [](const RawRecord &r) {
                return QString::fromStdString(nameOf(r)).compare(QLatin1String("ACAD"), Qt::CaseInsensitive) == 0;
            });
            const unsigned long t = tableHead(w, "APPID", int(apps ? apps->size() : 0) + (hasAcad ? 0 : 1));
            if (!hasAcad) {
                recordHead(w, "APPID", "AcDbRegAppTableRecord", t);
                w.dxfString(2, "ACAD");
                w.dxfInt(70, 0);
            }
            if (apps)
                for (const RawRecord &r : *apps)
                    writeKeptRecord(w, r, m_keptRecordHandles.at(&r), t);
            w.tableEnd();
        }
        writeDimStyles(w);
        // Block records: the layouts' blocks first, then the drawing's blocks, then the file's records
        // that had no block.
        {
            const std::vector<RawRecord> *withoutBlock = keptTable("BLOCK_RECORD");
            const unsigned long t = tableHead(w, "BLOCK_RECORD",
                                              int(m_blocks.size() + (withoutBlock ? withoutBlock->size() : 0)));
            for (const BlockOut &b : m_blocks) {
                const Block *block = b.id ? m_doc.block(b.id) : nullptr;
                const RecordKeep *keep = block ? block->keep.get() : layoutRecordKeep(b.name);
                if (b.moved && b.moved->copy)
                    keep = nullptr; // the original's extras stay with the original
                recordHead(w, "BLOCK_RECORD", "AcDbBlockTableRecord", t, 5, b.recordHandle, keep);
                w.dxfText(2, b.name);
                w.dxfHandle(340, b.layout ? b.layout->layoutHandle : 0);
                writeRecordExtras(w, keep);
            }
            if (withoutBlock)
                for (const RawRecord &r : *withoutBlock)
                    writeKeptRecord(w, r, m_keptRecordHandles.at(&r), t);
            w.tableEnd();
        }
        w.sectionEnd();
    }

    // A record's own groups the engine does not interpret (less `written`, already written in its
    // place), then its extended data.
    void writeRecordExtras(DxfMemoryWriter &w, const RecordKeep *keep, int written = -1) const {
        if (!keep)
            return;
        if (written < 0) {
            DxfEntityWriter::writeGroups(w, m_handles, keep->groups);
        } else {
            RawGroups rest;
            for (const RawGroup &g : keep->groups)
                if (g.code != written)
                    rest.push_back(g);
            DxfEntityWriter::writeGroups(w, m_handles, rest);
        }
        DxfEntityWriter::writeGroups(w, m_handles, keep->xdata);
    }

    void writeDimStyles(DxfMemoryWriter &w) {
        // The drawing's styles with their settings, then by name any other style that dimensions and
        // leaders name (a reader then takes its defaults).
        const QVector<ObjectId> ids = m_doc.dimStyles();
        QStringList names;
        QSet<QString> seen;
        for (ObjectId id : ids)
            seen.insert(m_doc.nameOf(id).toCaseFolded());
        auto note = [&](const QString &name) {
            if (!name.isEmpty() && !seen.contains(name.toCaseFolded())) {
                seen.insert(name.toCaseFolded());
                names << name;
            }
        };
        QVector<ObjectId> owners = m_doc.layouts() + m_doc.blocks();
        for (ObjectId owner : owners) {
            m_doc.forEachEntity(owner, [&](ObjectId, const Entity &e) {
                if (const auto *d = e.as<DimensionGeom>())
                    note(d->style);
                else if (const auto *l = e.as<LeaderGeom>())
                    note(l->style);
            });
        }
        const unsigned long t = tableHead(w, "DIMSTYLE", ids.size() + names.size());
        w.subClass("AcDbDimStyleTable");
        w.dxfInt(71, 0);
        for (ObjectId id : ids) {
            const DimStyle *s = m_doc.dimStyle(id);
            const RecordKeep *keep = s->keep.get();
            recordHead(w, "DIMSTYLE", "AcDbDimStyleTableRecord", t, 105, m_recordHandles[id], keep);
            w.dxfText(2, s->name);
            w.dxfInt(70, s->flags);
            w.dxfReal(40, s->scale);
            w.dxfReal(41, s->arrowSize);
            w.dxfReal(42, s->extensionOffset);
            w.dxfReal(44, s->extensionExtend);
            w.dxfInt(73, s->textHorizontal ? 1 : 0);
            w.dxfInt(74, s->textHorizontal ? 1 : 0);
            w.dxfInt(77, s->textAbove);
            w.dxfReal(140, s->textHeight);
            w.dxfReal(144, s->measureFactor);
            w.dxfReal(147, s->textGap);
            w.dxfInt(179, s->angularPrecision);
            w.dxfInt(271, s->precision);
            w.dxfInt(277, s->units);
            const auto textStyle = m_recordHandles.find(m_doc.textStyleId(s->textStyle));
            if (textStyle != m_recordHandles.end())
                w.dxfHandle(340, textStyle->second);
            writeRecordExtras(w, keep);
        }
        for (const QString &name : names) {
            recordHead(w, "DIMSTYLE", "AcDbDimStyleTableRecord", t, 105);
            w.dxfText(2, name);
            w.dxfInt(70, 0);
        }
        w.tableEnd();
    }

    // ---------------------------------------------------------------- blocks and entities

    void writeBlocks(DxfMemoryWriter &w) {
        w.sectionBlocks();
        for (const BlockOut &b : m_blocks) {
            const bool paper = b.layout && b.name != QLatin1String("*Model_Space");
            const Block *block = b.id ? m_doc.block(b.id) : nullptr;
            w.dxfString(0, "BLOCK");
            w.dxfHandle(5, bracketHandle("BLOCK", b));
            w.dxfHandle(330, b.recordHandle);
            w.subClass("AcDbEntity");
            if (paper)
                w.dxfInt(67, 1);
            w.dxfString(8, "0");
            w.subClass("AcDbBlockBegin");
            w.dxfText(2, b.name);
            const bool anonymous = b.name.startsWith(QLatin1Char('*')) && !b.layout;
            int flags = block ? block->flags : 0;
            if (anonymous)
                flags |= 1;
            if (block && hasAttributeDefinitions(b.id))
                flags |= 2;
            w.dxfInt(70, flags & 3);
            const QPointF base = block ? block->basePoint : QPointF();
            w.point(10, base.x(), base.y());
            w.dxfText(3, b.name);
            w.dxfString(1, "");
            if (block && !block->description.isEmpty())
                w.dxfText(4, block->description);
            // Entities of user blocks and of the layouts that are not the active paper layout.
            const bool inBlockSection =
                b.id || (b.layout && b.name.startsWith(QLatin1String("*Paper_Space")) &&
                         b.name != QLatin1String("*Paper_Space"));
            if (inBlockSection) {
                DxfEntityWriter ew(w, m_handles);
                const ObjectId owner = b.id ? b.id : b.layout->id;
                const bool copy = b.moved && b.moved->copy;
                size_t position = 0;
                m_doc.forEachEntity(owner, [&](ObjectId id, const Entity &e) {
                    const unsigned long handle = copy ? 0 : entityHandle(owner, position++, e);
                    if (b.moved)
                        writeEntity(ew, id, transformed(e, b.moved->transform), b.recordHandle, paper, handle, copy);
                    else
                        writeEntity(ew, id, e, b.recordHandle, paper, handle, false);
                });
            }
            w.dxfString(0, "ENDBLK");
            w.dxfHandle(5, bracketHandle("ENDBLK", b));
            w.dxfHandle(330, b.recordHandle);
            w.subClass("AcDbEntity");
            if (paper)
                w.dxfInt(67, 1);
            w.dxfString(8, "0");
            w.subClass("AcDbBlockEnd");
        }
        w.sectionEnd();
    }

    // The handle a block's BLOCK or ENDBLK had in the file, while still free (not for a moved copy).
    unsigned long bracketHandle(const char *type, const BlockOut &b) {
        if (!m_keep || (b.moved && b.moved->copy))
            return take();
        return m_handles.claimOrTake(m_keep->handle(type, b.name.toCaseFolded().toStdString()));
    }

    // An entity with its kept handle (not for a copy), naming the moved copy of its picture if it has one.
    void writeEntity(DxfEntityWriter &ew, ObjectId id, const Entity &e, unsigned long owner, bool paper,
                     unsigned long handle, bool copy) const {
        const auto renamed = m_pictures.renamed.find(id);
        if (renamed != m_pictures.renamed.end() && !copy)
            ew.write(withPicture(e, renamed->second), owner, paper, handle);
        else
            ew.write(e, owner, paper, handle);
    }

    bool hasAttributeDefinitions(ObjectId block) const {
        bool found = false;
        m_doc.forEachEntity(block, [&](ObjectId, const Entity &e) {
            found = found || e.type() == EntityType::AttributeDefinition;
        });
        return found;
    }

    void writeEntities(DxfMemoryWriter &w) {
        w.sectionEntities();
        DxfEntityWriter ew(w, m_handles);
        for (const LayoutOut &l : m_layouts) {
            if (l.blockName != QLatin1String("*Model_Space") && l.blockName != QLatin1String("*Paper_Space"))
                continue;
            const bool paper = l.blockName == QLatin1String("*Paper_Space");
            size_t position = 0;
            m_doc.forEachEntity(l.id, [&](ObjectId id, const Entity &e) {
                writeEntity(ew, id, e, l.recordHandle, paper, entityHandle(l.id, position++, e), false);
            });
        }
        w.sectionEnd();
    }

    // ---------------------------------------------------------------- objects

    void dictionaryHead(DxfMemoryWriter &w, unsigned long handle, unsigned long owner) const {
        w.dxfString(0, "DICTIONARY");
        w.dxfHandle(5, handle);
        w.dxfHandle(330, owner);
        w.subClass("AcDbDictionary");
        w.dxfInt(281, 1);
    }

    void writeObjects(DxfMemoryWriter &w) {
        w.sectionObjects();
        if (!m_objects.empty()) {
            // The file's own objects in their order (the root dictionary first), then the layouts.
            for (const RawRecord *r : m_objects) {
                const unsigned long h = DxfHandles::parse(ownHandle(*r));
                writeKeptRecord(w, *r, h, 0);
                if (h == m_rootDict && m_keep->layoutDictionary.empty()) {
                    w.dxfString(3, "ACAD_LAYOUT");
                    w.dxfHandle(350, m_layoutDict);
                }
            }
            dictionaryHead(w, m_layoutDict, m_rootDict);
            for (const LayoutOut &l : m_layouts) {
                w.dxfText(3, l.name);
                w.dxfHandle(350, l.layoutHandle);
            }
            for (const LayoutOut &l : m_layouts)
                writeLayout(w, l);
            w.sectionEnd();
            return;
        }
        dictionaryHead(w, m_rootDict, 0);
        w.dxfString(3, "ACAD_GROUP");
        w.dxfHandle(350, m_groupDict);
        w.dxfString(3, "ACAD_LAYOUT");
        w.dxfHandle(350, m_layoutDict);
        dictionaryHead(w, m_groupDict, m_rootDict);
        dictionaryHead(w, m_layoutDict, m_rootDict);
        for (const LayoutOut &l : m_layouts) {
            w.dxfText(3, l.name);
            w.dxfHandle(350, l.layoutHandle);
        }
        for (const LayoutOut &l : m_layouts)
            writeLayout(w, l);
        w.sectionEnd();
    }

    // A layout the file held goes back as it was (plot settings, extension dictionary, reactors), with
    // the engine's own name, tab order and block record in its layout part.
    void writeKeptLayout(DxfMemoryWriter &w, const LayoutOut &l) const {
        RawRecord r;
        r.type = l.kept->type;
        bool inLayout = false;
        for (const RawGroup &g : l.kept->groups) {
            if (g.code == 100)
                inLayout = g.value == "AcDbLayout";
            if (inLayout && g.code == 1)
                r.groups.push_back(RawGroup{1, keptUtf8(l.name)});
            else if (inLayout && g.code == 71)
                r.groups.push_back(RawGroup{71, std::to_string(l.tabOrder)});
            else if (inLayout && g.code == 330)
                r.groups.push_back(RawGroup{330, hex(l.recordHandle)});
            else
                r.groups.push_back(g);
        }
        writeKeptRecord(w, r, l.layoutHandle, m_layoutDict);
    }

    static std::string hex(unsigned long handle) {
        return QByteArray::number(qulonglong(handle), 16).toUpper().toStdString();
    }

    void writeLayout(DxfMemoryWriter &w, const LayoutOut &l) const {
        if (l.kept) {
            writeKeptLayout(w, l);
            return;
        }
        w.dxfString(0, "LAYOUT");
        w.dxfHandle(5, l.layoutHandle);
        w.dxfString(102, "{ACAD_REACTORS");
        w.dxfHandle(330, m_layoutDict);
        w.dxfString(102, "}");
        w.dxfHandle(330, m_layoutDict);
        w.subClass("AcDbPlotSettings");
        w.dxfString(1, "");
        w.dxfString(2, "none_device");
        w.dxfString(4, "");
        w.dxfString(6, "");
        for (int code = 40; code <= 47; ++code)
            w.dxfReal(code, code == 44 ? 297.0 : (code == 45 ? 210.0 : 0.0));
        w.dxfReal(48, 0);
        w.dxfReal(49, 0);
        w.dxfReal(140, 0);
        w.dxfReal(141, 0);
        w.dxfReal(142, 1);
        w.dxfReal(143, 1);
        w.dxfInt(70, l.blockName == QLatin1String("*Model_Space") ? 1712 : 688);
        w.dxfInt(72, 1);
        w.dxfInt(73, 0);
        w.dxfInt(74, 5);
        w.dxfString(7, "");
        w.dxfInt(75, 16);
        w.dxfInt(76, 0);
        w.dxfInt(77, 2);
        w.dxfInt(78, 300);
        w.dxfReal(147, 1);
        w.dxfReal(148, 0);
        w.dxfReal(149, 0);
        w.subClass("AcDbLayout");
        w.dxfText(1, l.name);
        w.dxfInt(70, 1);
        w.dxfInt(71, l.tabOrder);
        w.point(10, 0, 0);
        w.point(11, 420, 297);
        w.point(12, 0, 0, 0);
        Extents e = m_doc.extents(l.id);
        if (!e.valid)
            e.add(0, 0);
        w.point(14, e.minX, e.minY, 0);
        w.point(15, e.maxX, e.maxY, 0);
        w.dxfReal(146, 0);
        w.point(13, 0, 0, 0);
        w.point(16, 1, 0, 0);
        w.point(17, 0, 1, 0);
        w.dxfInt(76, 0);
        w.dxfHandle(330, l.recordHandle);
    }

    // The file's handle of the owner's entity at `position` in its draw order, when it won that handle
    // (0: it takes a fresh one).
    unsigned long entityHandle(ObjectId owner, size_t position, const Entity &e) const {
        const auto it = m_keptEntityHandles.find(owner);
        if (it == m_keptEntityHandles.end() || position >= it->second.size() || !it->second[position])
            return 0;
        return DxfHandles::parse(e.keep.handle());
    }

    const std::vector<RawRecord> *keptTable(const char *name) const {
        if (!m_keep)
            return nullptr;
        auto it = m_keep->tables.find(name);
        return it == m_keep->tables.end() || it->second.empty() ? nullptr : &it->second;
    }

    static std::string nameOf(const RawRecord &r) {
        for (const RawGroup &g : r.groups)
            if (g.code == 2)
                return g.value;
        return std::string();
    }

    void writeKeptTable(DxfMemoryWriter &w, const char *name) {
        const std::vector<RawRecord> *records = keptTable(name);
        const unsigned long t = tableHead(w, name, records ? int(records->size()) : 0);
        if (records)
            for (const RawRecord &r : *records)
                writeKeptRecord(w, r, m_keptRecordHandles.at(&r), t);
        w.tableEnd();
    }

    const Document &m_doc;
    const DrawingKeep *m_keep;
    const char *m_version;
    DxfTextCodec m_codec;
    DxfHandles m_handles;
    std::unordered_map<ObjectId, unsigned long> m_recordHandles;
    // By owner, one bit per entity in draw order: the entity keeps its file's handle (the first of
    // several copies does). A bit rather than the handle: a drawing may hold millions of entities.
    std::unordered_map<ObjectId, std::vector<bool>> m_keptEntityHandles;
    std::unordered_map<const RawRecord *, unsigned long> m_keptRecordHandles;
    std::vector<const RawRecord *> m_objects;
    QHash<QString, unsigned long> m_tables;
    unsigned long m_rootDict = 0, m_groupDict = 0, m_layoutDict = 0;
    std::vector<LayoutOut> m_layouts;
    std::vector<BlockOut> m_blocks;
    MovedPictures m_pictures;
};

} // namespace

bool isSavableSuffix(const QString &path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("dxf") || suffix == QLatin1String("dwg");
}

QByteArray dxfContent(const Document &doc) {
    for (const bool unicode : {false, true}) {
        Writer writer(doc, unicode);
        QByteArray header, body;
        writer.run(nullptr, &header, &body);
        if (unicode || writer.escapes() == 0)
            return header + body;
    }
    return QByteArray();
}

Status writeDxf(const Document &doc, const QString &path, const FilePermissions &permissions) {
    if (!isSavableSuffix(path))
        return Status::failure(QStringLiteral("只能保存为 .dxf 或 .dwg 文件：%1").arg(path));
    try {
        // The body is spooled beside the target as it is made, so that a large drawing's file is never
        // whole in memory; the header, made last, goes first into the new file, then the body by a
        // kernel copy.
        for (const bool unicode : {false, true}) {
            tw::SpoolFile body(QFileInfo(path).absolutePath(), path);
            if (!body.open())
                return Status::failure(body.errorString());
            Writer writer(doc, unicode);
            QByteArray header;
            if (!writer.run([&body](const char *data, qint64 size) { return body.write(data, size); }, &header))
                return Status::failure(body.errorString());
            if (!unicode && writer.escapes() > 0)
                continue; // texts the code page lacks: written again as UTF-8
            tw::CheckedFileWriter file(path);
            const bool opened =
                permissions.like.isEmpty() ? file.open(permissions.mode) : file.openLike(permissions.like);
            if (!opened || !file.write(header) || !file.copyFrom(body.handle(), 0, body.size()) ||
                !file.commit())
                return Status::failure(file.errorString());
            return Status::success();
        }
    } catch (const std::bad_alloc &) {
    }
    return Status::failure(
        QStringLiteral("内存不足，图纸没有保存到“%1”：写出图纸所需的内存超过了本机可用的内存。").arg(path));
}

} // namespace cad
