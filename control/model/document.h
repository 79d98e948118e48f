#pragma once

// The drawing: tables (layers, linetypes, text styles, blocks, layouts), entities in draw order per
// owner (a layout or a block), and the drawing variables the engine keeps.
//
// Contract:
// - Every object has a stable ObjectId that is never reused. Entities are plain values: read them with
//   entity(id), change them with setEntity(id, value).
// - Every change goes through the methods below and is recorded for undo; changes between
//   beginGroup() and endGroup() (nestable) undo as one step, a change outside a group is a step of its
//   own. undo()/redo() put the old/new values back.
// - A write that breaks a rule is refused with a message and changes nothing (see layer.h for the
//   layer rules; entities must name an existing layer, text style and block, a known linetype, a valid
//   colour and lineweight; entities on locked layers cannot be changed or erased).
// - Observers are told of every change (also by undo/redo): the object's id and whether it is erased
//   now. revision() counts changes; isModified() is true after any change since setModified(false).
// - Not thread-safe: the owner guards a document shared between threads.

#include "block.h"
#include "blockexpansion.h"
#include "dimstyle.h"
#include "entity.h"
#include "extents.h"
#include "layer.h"
#include "layout.h"
#include "linetype.h"
#include "status.h"
#include "textstyle.h"

#include <QRectF>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace cad {

enum class ObjectKind { None, Layer, Linetype, TextStyle, Block, Layout, Entity, DimStyle };

// One change as observers see it.
struct ObjectChange {
    ObjectId id = kNoObject;
    ObjectKind kind = ObjectKind::None;
    bool erased = false; // the object is gone (erased, removed, or its creation undone)
};
using ChangeObserver = std::function<void(const ObjectChange &)>;

class DocumentData;

class Document {
public:
    enum class Layouts { ModelAndLayout1, ModelOnly };
    // A new drawing: layer "0" (current), linetypes ByLayer/ByBlock/Continuous, text style "Standard",
    // dimension style "Standard" (metric),
    // layouts "Model" and "Layout1" (or only "Model", for readers that add the file's own layouts),
    // default variables; not modified, nothing to undo.
    explicit Document(Layouts layouts = Layouts::ModelAndLayout1);
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    // ---- any object
    ObjectKind kindOf(ObjectId id) const; // None for unknown, erased or removed objects
    // The name of a table record (layer, linetype, style, block, layout); empty otherwise.
    QString nameOf(ObjectId id) const;

    // ---- layers (table order)
    QVector<ObjectId> layers() const;
    const Layer *layer(ObjectId id) const;
    ObjectId layerId(const QString &name) const; // case-insensitive; kNoObject when missing
    const Layer *layerByName(const QString &name) const { return layer(layerId(name)); }
    Status addLayer(const Layer &layer, ObjectId *id = nullptr);
    // Rewrites a layer, rename included (entities on it follow the new name, in the same undo step).
    Status setLayer(ObjectId id, const Layer &value);
    // Refused for "0", the current layer and layers that entities still use.
    Status removeLayer(ObjectId id);
    QString currentLayer() const;
    Status setCurrentLayer(const QString &name); // refused for a missing or frozen layer

    // ---- linetypes ("ByLayer"/"ByBlock" are accepted as names but not table records)
    QVector<ObjectId> linetypes() const;
    const Linetype *linetype(ObjectId id) const;
    ObjectId linetypeId(const QString &name) const;
    Status addLinetype(const Linetype &linetype, ObjectId *id = nullptr);
    // True for ByLayer, ByBlock, a name in the table or in the standard library (which it then adds).
    Status ensureLinetype(const QString &name);

    // ---- text styles
    QVector<ObjectId> textStyles() const;
    const TextStyle *textStyle(ObjectId id) const;
    ObjectId textStyleId(const QString &name) const;
    Status addTextStyle(const TextStyle &style, ObjectId *id = nullptr);
    Status setTextStyle(ObjectId id, const TextStyle &value); // renaming is refused

    // ---- dimension styles
    QVector<ObjectId> dimStyles() const;
    const DimStyle *dimStyle(ObjectId id) const;
    ObjectId dimStyleId(const QString &name) const;
    Status addDimStyle(const DimStyle &style, ObjectId *id = nullptr);
    Status setDimStyle(ObjectId id, const DimStyle &value); // renaming is refused

    // ---- blocks (their entities: entities(blockId))
    QVector<ObjectId> blocks() const;
    const Block *block(ObjectId id) const;
    ObjectId blockId(const QString &name) const;
    Status addBlock(const Block &block, ObjectId *id = nullptr);
    Status setBlock(ObjectId id, const Block &value); // renaming is refused

    // ---- layouts (tab order; "Model" first)
    QVector<ObjectId> layouts() const;
    const Layout *layout(ObjectId id) const;
    ObjectId layoutId(const QString &name) const;
    ObjectId modelSpace() const;
    QStringList layoutNames() const;
    Status addLayout(const Layout &layout, ObjectId *id = nullptr);

    // ---- entities
    // owner: a layout or a block id. An insert that would close a cycle of blocks is refused unless
    // `cycles` keeps it: a drawing file (or a copy of its blocks) may hold one, and every walk into
    // blocks shows such a reference as its frame, never expanding it.
    enum class BlockCycles { Refuse, Keep };
    Status addEntity(ObjectId owner, const Entity &entity, ObjectId *id = nullptr,
                     BlockCycles cycles = BlockCycles::Refuse);
    // The same, taking the value instead of a copy of it (a reader's entities, each made once); on
    // failure the value is left to the caller.
    Status addEntity(ObjectId owner, Entity &&entity, ObjectId *id = nullptr,
                     BlockCycles cycles = BlockCycles::Refuse);
    // A new value for an insert that already names the same block keeps a cycle it is part of.
    Status setEntity(ObjectId id, const Entity &value);
    Status eraseEntity(ObjectId id);
    const Entity *entity(ObjectId id) const; // nullptr for unknown or erased ids
    ObjectId ownerOf(ObjectId id) const;     // also for erased entities
    QVector<ObjectId> entities(ObjectId owner) const; // live ids in draw order
    int entityCount(ObjectId owner) const;
    // The live ids among positions [from, from + count) of the owner's draw order, appended to `out`;
    // returns the number of positions in the order (erased entities hold theirs until it is rebuilt).
    // For going through a large owner in parts: positions stay put until the revision moves.
    int entitiesInOrder(ObjectId owner, int from, int count, QVector<ObjectId> *out) const;
    // Visits live entities in draw order; fn(ObjectId, const Entity &).
    void forEachEntity(ObjectId owner, const std::function<void(ObjectId, const Entity &)> &fn) const;
    // A new order for the owner's live entities: a permutation of entities(owner).
    Status setDrawOrder(ObjectId owner, const QVector<ObjectId> &order);

    // ---- drawing variables kept in the file: LTSCALE, LWDISPLAY, CLAYER, CECOLOR, CELTYPE, CELWEIGHT,
    // TEXTSIZE, TEXTSTYLE, DIMSTYLE, PDMODE, PDSIZE, INSUNITS, MEASUREMENT, DWGCODEPAGE, ACADVER.
    // Unknown names read invalid and are refused.
    static QStringList variableNames();
    QVariant variable(const QString &name) const;
    Status setVariable(const QString &name, const QVariant &value);
    CadColor currentColor() const;
    Status setCurrentColor(const CadColor &color);

    // ---- undo
    void beginGroup(const QString &name = QString());
    void endGroup();
    bool canUndo() const;
    bool canRedo() const;
    QString undoName() const;
    bool undo();
    bool redo();
    void clearUndo();
    // While disabled (bulk loading), changes are neither recorded nor reported to observers.
    void setUndoEnabled(bool enabled);
    bool isUndoEnabled() const;

    // ---- notification and state
    int addObserver(ChangeObserver observer); // returns a handle for removeObserver
    void removeObserver(int handle);
    quint64 revision() const;
    bool isModified() const;
    void setModified(bool modified);

    // ---- extents and spatial queries, over live entities of an owner whose layer is not frozen (and,
    // in model space, that are no viewport: one shows nothing there)
    Extents extents(ObjectId owner) const;
    Extents entityExtents(ObjectId id) const;
    // Works out every entity's box now (here and on helper threads) instead of at the first query:
    // a reader does it while the document is still its own, so the window's first zoom and render
    // only read them.
    void prepareExtents() const;
    // A block's entities in the block's own coordinates (cached).
    Extents blockExtents(ObjectId block) const;
    // What the block holds once expanded: extents, load, nesting height, cycles (cached; see
    // blockexpansion.h). Safe for blocks nested to any depth and for cycles.
    BlockSummary blockSummary(ObjectId block) const;
    // Entities whose geometry passes within `tolerance` of the point, nearest first.
    QVector<ObjectId> entitiesNear(ObjectId owner, const QPointF &point, double tolerance) const;
    // True when the owner's grid is built and, after catching up on the edits since, current: for
    // callers that must stay quick and would rather go through the entities than wait for a build. A
    // grid that cannot catch up is dropped, for the next spatial query to build.
    // `bounds` (optional) receives the box of everything the grid holds.
    bool spatialIndexReady(ObjectId owner, Extents *bounds = nullptr) const;
    // What may paint inside `window`, in draw order: the entities whose box meets it and those that may
    // reach anywhere (without a box, or with rays across the view). For painting only part of a layout.
    QVector<ObjectId> entitiesToPaint(ObjectId owner, const Extents &window) const;
    // Window selection: wholly inside. Crossing selection: inside or touching the rectangle.
    QVector<ObjectId> entitiesInside(ObjectId owner, const QRectF &rect) const;
    QVector<ObjectId> entitiesCrossing(ObjectId owner, const QRectF &rect) const;

    // Checks the model's own invariants (layer "0", current layer live and thawed, entities name live
    // records, draw orders consistent); debug builds run it after every undo and redo.
    bool checkIntegrity(QString *problem = nullptr) const;

    // ---- what the drawing file held that the engine does not model (set by the reader, written back
    // by the writer; not part of undo)
    void setDrawingKeep(std::shared_ptr<const DrawingKeep> keep);
    const DrawingKeep *drawingKeep() const;

    // ---- outside the drawing (neither undone nor saved): the file it was read from or saved to, where
    // files it names relatively (pictures) are looked for; and what the view keeps between paints
    // (decoded pictures), made by `make` on first use, safe to ask from several threads at once.
    QString filePath() const;
    void setFilePath(const QString &path);
    std::shared_ptr<void> viewCache(const std::function<std::shared_ptr<void>()> &make) const;

private:
    std::unique_ptr<DocumentData> d;
};

} // namespace cad
