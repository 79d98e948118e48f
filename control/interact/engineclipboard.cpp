#include "engineclipboard.h"

#include "document.h"
#include "extents.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <vector>

namespace {

QString key(const QString &name) {
    return name.toLower(); // table names compare case-insensitively
}

// A record pasted as a new one keeps what it carries, but not its place in the source file: its
// handle and the objects it owned there (extension dictionary, reactors) stay with the original.
template <typename Record> Record asNewRecord(Record record) {
    if (record.keep && (!record.keep->handle.empty() || !record.keep->appData.empty())) {
        auto keep = std::make_shared<cad::RecordKeep>(*record.keep);
        keep->handle.clear();
        keep->appData.clear();
        record.keep = std::move(keep);
    }
    return record;
}

// Gathers the records the captured entities name, blocks depth first (a block after those it inserts).
struct Collector {
    const cad::Document &doc;
    ClipboardContent &out;
    QSet<QString> layers, linetypes, styles, blocks;

    void layer(const QString &name) {
        if (layers.contains(key(name)))
            return;
        layers.insert(key(name));
        if (const cad::Layer *l = doc.layerByName(name)) {
            out.layers.append(*l);
            linetype(l->linetype);
        }
    }
    void linetype(const QString &name) {
        if (cad::isByLayerOrByBlock(name) || linetypes.contains(key(name)))
            return;
        linetypes.insert(key(name));
        if (const cad::Linetype *l = doc.linetype(doc.linetypeId(name)))
            out.linetypes.append(*l);
    }
    void style(const QString &name) {
        if (styles.contains(key(name)))
            return;
        styles.insert(key(name));
        if (const cad::TextStyle *s = doc.textStyle(doc.textStyleId(name)))
            out.textStyles.append(*s);
    }
    // Depth first with a stack of its own (blocks may nest thousands deep); a block is appended
    // after the blocks it names, and each block only once, so cycles end too.
    void block(const QString &name) {
        struct Frame {
            ClipboardBlock copy;
            int next = 0;
        };
        std::vector<Frame> stack;
        auto open = [&](const QString &blockName) {
            if (blockName.isEmpty() || blocks.contains(key(blockName)))
                return;
            blocks.insert(key(blockName));
            const cad::ObjectId id = doc.blockId(blockName);
            const cad::Block *b = doc.block(id);
            if (!b)
                return;
            Frame frame{ClipboardBlock{*b, {}}};
            doc.forEachEntity(id,
                              [&](cad::ObjectId, const cad::Entity &e) { frame.copy.entities.append(e); });
            stack.push_back(std::move(frame));
        };
        open(name);
        while (!stack.empty()) {
            Frame &top = stack.back();
            if (top.next < top.copy.entities.size()) {
                const cad::Entity &e = top.copy.entities[top.next++];
                records(e);
                open(cad::referencedBlock(e)); // may move `top`: not used after this
                continue;
            }
            out.blocks.append(std::move(top.copy));
            stack.pop_back();
        }
    }
    void props(const cad::EntityProps &p) {
        layer(p.layer);
        linetype(p.linetype);
    }
    // The layers, linetypes and styles the entity names.
    void records(const cad::Entity &e) {
        props(*e.props);
        if (const auto *text = e.as<cad::TextGeom>())
            style(text->style());
        else if (const auto *mtext = e.as<cad::MTextGeom>())
            style(mtext->style());
        else if (const auto *attdef = e.as<cad::AttributeGeom>())
            style(attdef->text.style());
        else if (const auto *insert = e.as<cad::InsertGeom>()) {
            for (const cad::Attribute &a : insert->attributes) {
                props(*a.props);
                style(a.geom.text.style());
            }
        }
    }
    void entity(const cad::Entity &e) {
        records(e);
        block(cad::referencedBlock(e));
    }
};

void renameBlocks(cad::Entity &e, const QHash<QString, QString> &renamed) {
    if (renamed.isEmpty())
        return;
    if (auto *insert = e.as<cad::InsertGeom>())
        insert->block = renamed.value(key(insert->block), insert->block);
    else if (auto *dimension = e.as<cad::DimensionGeom>())
        dimension->block = renamed.value(key(dimension->block), dimension->block);
}

QString freeAnonymousName(const cad::Document &doc, const QString &name) {
    const QString prefix = name.left(2); // "*U", "*D", ...
    for (int n = 1;; ++n) {
        const QString candidate = prefix + QString::number(n);
        if (!doc.blockId(candidate))
            return candidate;
    }
}

QMutex &storeMutex() {
    static QMutex mutex;
    return mutex;
}

ClipboardContent &storeContent() {
    static ClipboardContent content;
    return content;
}

} // namespace

namespace engineclipboard {

ClipboardContent capture(const cad::Document &doc, const QVector<cad::ObjectId> &ids) {
    ClipboardContent out;
    Collector collector{doc, out, {}, {}, {}, {}};
    cad::Extents extents;
    for (cad::ObjectId id : ids) {
        const cad::Entity *e = doc.entity(id);
        if (!e)
            continue;
        out.entities.append(*e);
        collector.entity(*e);
        extents.add(doc.entityExtents(id));
    }
    if (extents.valid)
        out.basePoint = QPointF(extents.minX, extents.minY);
    return out;
}

cad::Status addMissingRecords(cad::Document &doc, ClipboardContent &content) {
    for (cad::Linetype linetype : qAsConst(content.linetypes)) {
        linetype.elements = nullptr; // the shape files they name stay in the source drawing
        if (!doc.linetypeId(linetype.name))
            if (const cad::Status s = doc.addLinetype(linetype); !s)
                return s;
    }
    for (const cad::TextStyle &style : qAsConst(content.textStyles)) {
        if (!doc.textStyleId(style.name))
            if (const cad::Status s = doc.addTextStyle(asNewRecord(style)); !s)
                return s;
    }
    for (const cad::Layer &layer : qAsConst(content.layers)) {
        if (!doc.layerId(layer.name))
            if (const cad::Status s = doc.addLayer(asNewRecord(layer)); !s)
                return s;
    }
    // Every block record first, so all renames are known; then their entities, outer blocks first.
    QHash<QString, QString> renamed;
    std::vector<std::pair<cad::ObjectId, const ClipboardBlock *>> added;
    for (const ClipboardBlock &source : qAsConst(content.blocks)) {
        cad::Block block = asNewRecord(source.block);
        if (doc.blockId(block.name)) {
            if (!block.name.startsWith(QLatin1Char('*')))
                continue; // the drawing's own definition wins
            // Anonymous names are the drawing's own business: another drawing's "*U3" is another block.
            const QString fresh = freeAnonymousName(doc, block.name);
            renamed.insert(key(block.name), fresh);
            block.name = fresh;
        }
        cad::ObjectId id = cad::kNoObject;
        if (const cad::Status s = doc.addBlock(block, &id); !s)
            return s;
        added.emplace_back(id, &source);
    }
    for (auto it = added.rbegin(); it != added.rend(); ++it) {
        for (cad::Entity e : it->second->entities) {
            renameBlocks(e, renamed);
            // The blocks' content as the source drawing held it, a cycle of references included.
            if (const cad::Status s = doc.addEntity(it->first, e, nullptr, cad::Document::BlockCycles::Keep);
                !s)
                return s;
        }
    }
    for (cad::Entity &e : content.entities)
        renameBlocks(e, renamed);
    return cad::Status::success();
}

void store(const ClipboardContent &content) {
    QMutexLocker lock(&storeMutex());
    storeContent() = content;
}

ClipboardContent stored() {
    QMutexLocker lock(&storeMutex());
    return storeContent();
}

} // namespace engineclipboard
