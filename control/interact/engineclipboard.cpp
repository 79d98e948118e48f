#include "engineclipboard.h"

#include "document.h"
#include "extents.h"

#include <QHash>
#include <QMutex>
#include <QSet>

namespace {

QString key(const QString &name) {
    return name.toLower(); // table names compare case-insensitively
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
    void block(const QString &name) {
        if (name.isEmpty() || blocks.contains(key(name)))
            return;
        blocks.insert(key(name));
        const cad::ObjectId id = doc.blockId(name);
        const cad::Block *b = doc.block(id);
        if (!b)
            return;
        ClipboardBlock copy{*b, {}};
        doc.forEachEntity(id, [&](cad::ObjectId, const cad::Entity &e) {
            copy.entities.append(e);
            entity(e);
        });
        out.blocks.append(copy);
    }
    void props(const cad::EntityProps &p) {
        layer(p.layer);
        linetype(p.linetype);
    }
    void entity(const cad::Entity &e) {
        props(e.props);
        if (const auto *text = e.as<cad::TextGeom>())
            style(text->style);
        else if (const auto *mtext = e.as<cad::MTextGeom>())
            style(mtext->style);
        else if (const auto *attdef = e.as<cad::AttributeGeom>())
            style(attdef->text.style);
        else if (const auto *dimension = e.as<cad::DimensionGeom>())
            block(dimension->block);
        else if (const auto *insert = e.as<cad::InsertGeom>()) {
            block(insert->block);
            for (const cad::Attribute &a : insert->attributes) {
                props(a.props);
                style(a.geom.text.style);
            }
        }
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
    for (const cad::Linetype &linetype : qAsConst(content.linetypes)) {
        if (!doc.linetypeId(linetype.name))
            if (const cad::Status s = doc.addLinetype(linetype); !s)
                return s;
    }
    for (const cad::TextStyle &style : qAsConst(content.textStyles)) {
        if (!doc.textStyleId(style.name))
            if (const cad::Status s = doc.addTextStyle(style); !s)
                return s;
    }
    for (const cad::Layer &layer : qAsConst(content.layers)) {
        if (!doc.layerId(layer.name))
            if (const cad::Status s = doc.addLayer(layer); !s)
                return s;
    }
    QHash<QString, QString> renamed;
    for (const ClipboardBlock &source : qAsConst(content.blocks)) {
        cad::Block block = source.block;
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
        for (cad::Entity e : source.entities) {
            renameBlocks(e, renamed);
            if (const cad::Status s = doc.addEntity(id, e); !s)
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
