/*
 * Holds a drawing in memory: layers, styles, blocks, layouts and entities are records in one
 * array, and an id is a record's place in it, counted from 1. A change to a record is checked
 * first and then goes through DocumentData::put, which updates the name index, marks caches stale,
 * files the old and new value for undo and, while undo is on, calls the observers. Variables and
 * draw orders have undo steps of their own, and undo plays a step backwards through applyChange.
 * Boxes, block summaries and grids are worked out when a query asks, under CacheScope. A grid then
 * follows edits through a log of changed entities or is built again.
 */
#include "document.h"

#include "documentdata.h"
#include "drawingvariables.h"
#include "entitygeometry.h"
#include "entityrules.h"
#include "usablecores.h"

#include <QHash>
#include <algorithm>
#include <new>
#include <cmath>
#include <thread>

namespace cad {

namespace {

// The form of a name the index is keyed by. lookup() folds short ASCII names by hand and must
// arrive at the same text, or those names would no longer be found.
QString key(const QString &name) {
    return name.toCaseFolded();
}

// The number of a kind is its place in both `names` and `tables`; checkIntegrity walks `names` by
// the same numbers.
int tableIndex(ObjectKind kind) {
    return int(kind);
}

// The length is counted in UTF-16 units, as QString counts it, so a character outside the basic
// plane takes two of the 255.
bool isValidLayoutName(const QString &name) {
    return !name.isEmpty() && name.size() <= 255;
}

// What a name of each named table must be, and how its messages call a record of it.
const struct NameRule {
    ObjectKind kind;
    // UTF-8 bytes, so messages read it through QString::fromUtf8.
    const char *noun;
    bool (*valid)(const QString &);
} kNameRules[] = {
    {ObjectKind::Layer, "图层", isValidLayerName},
    {ObjectKind::Linetype, "线型", isValidTableName},
    {ObjectKind::TextStyle, "文字样式", isValidTableName},
    {ObjectKind::Block, "块", isValidBlockName},
    {ObjectKind::Layout, "布局", isValidLayoutName},
};

// Asked only for the kinds listed in kNameRules. A dimension style has no row there: addDimStyle
// and setDimStyle check the name and word the messages themselves, and must not come through here.
const NameRule &nameRule(ObjectKind kind) {
    for (const NameRule &rule : kNameRules)
        if (rule.kind == kind)
            return rule;
    Q_UNREACHABLE();
    return kNameRules[0];
}

// A name a new record of the table may take; a name already taken is refused when the record
// is added.
Status checkName(ObjectKind kind, const QString &name) {
    const NameRule &rule = nameRule(kind);
    if (!rule.valid(name))
        return Status::failure(QStringLiteral("%1名称无效：%2").arg(QString::fromUtf8(rule.noun), name));
    return Status::success();
}

// Records of these tables keep their names: they are found by them from elsewhere.
Status checkUnrenamed(ObjectKind kind, const QString &before, const QString &after) {
    // The comparison is exact, so a change of case alone, such as "Notes" to "NOTES", is refused
    // as a renaming too.
    if (before != after)
        return Status::failure(
            QStringLiteral("不能重命名%1“%2”").arg(QString::fromUtf8(nameRule(kind).noun), before));
    return Status::success();
}

Status checkTextStyleValue(const TextStyle &value) {
    // Written as "not greater than" because each comparison with NaN is false: `widthFactor <= 0`
    // would let NaN through, while this refuses it. A fixed height of 0 is accepted, a width
    // factor of 0 is not.
    if (!(value.widthFactor > 0) || !std::isfinite(value.widthFactor) || !(value.fixedHeight >= 0))
        return Status::failure(QStringLiteral("文字样式“%1”的参数无效").arg(value.name));
    return Status::success();
}

Status checkBlockValue(const Block &value) {
    if (!std::isfinite(value.basePoint.x()) || !std::isfinite(value.basePoint.y()))
        return Status::failure(QStringLiteral("块“%1”的基点无效").arg(value.name));
    return Status::success();
}

// Adds a record of a named table after its name and its value passed their checks.
template <typename T>
Status addNamedRecord(DocumentData &data, ObjectKind kind, const T &value, Status (*checkValue)(const T &),
                      ObjectId *id) {
    // Both checks come before addRecord, so a refused value takes no id and leaves no undo step.
    if (const Status name = checkName(kind, value.name); !name)
        return name;
    if (const Status valid = checkValue(value); !valid)
        return valid;
    return data.addRecord(kind, Record(value), id);
}

// Replaces a record of a named table that keeps its name with a value that passed its check.
template <typename T>
Status setNamedRecord(DocumentData &data, ObjectKind kind, ObjectId id, const T &value,
                      Status (*checkValue)(const T &)) {
    // The kind and T must belong together: T finds the old record, while the kind only picks the
    // noun of the messages. The name is compared before the value is checked, so a renaming is
    // reported as such even when other members are invalid as well.
    const T *old = data.get<T>(id);
    if (!old)
        return Status::failure(QStringLiteral("%1不存在").arg(QString::fromUtf8(nameRule(kind).noun)));
    if (const Status name = checkUnrenamed(kind, old->name, value.name); !name)
        return name;
    if (const Status valid = checkValue(value); !valid)
        return valid;
    data.put(id, Record(value), true);
    return Status::success();
}

} // namespace

// ---------------------------------------------------------------- construction

Document::Document(Layouts layouts) : d(std::make_unique<DocumentData>()) {
    // The drawing's fixed records are made with undo off: they leave no undo steps, and nothing
    // the user does can undo them. Each put still counts a revision, which is why the revision is
    // set back to 0 at the end, once undo is on again.
    d->undoEnabled = false;
    for (const DrawingVariable &v : drawingVariables())
        d->variables.insert(QString::fromLatin1(v.name), v.defaultValue);
    ObjectId id = kNoObject;
    Layout model;
    model.name = QStringLiteral("Model");
    // The first record made, so the model layout gets id 1. Its id is kept in `model`, which
    // modelSpace() hands out without a search by name.
    addLayout(model, &id);
    d->model = id;
    if (layouts == Layouts::ModelAndLayout1) {
        Layout paper;
        paper.name = QStringLiteral("Layout1");
        paper.tabOrder = 1;
        addLayout(paper);
    }
    addLinetype({QStringLiteral("ByBlock"), QString(), {}});
    addLinetype({QStringLiteral("ByLayer"), QString(), {}});
    addLinetype(*standardLinetype(QStringLiteral("Continuous")));
    Layer zero;
    zero.name = QStringLiteral("0");
    addLayer(zero);
    TextStyle standard;
    standard.name = QStringLiteral("Standard");
    // Must come before the dimension style: checkDimStyle refuses a style whose text style is not
    // in the drawing, and the "Standard" dimension style names the "Standard" text style. The
    // status is not looked at here, so a wrong order would go unnoticed until checkIntegrity.
    addTextStyle(standard);
    DimStyle dimStandard;
    dimStandard.name = QStringLiteral("Standard");
    addDimStyle(dimStandard);
    d->undoEnabled = true;
    d->modified = false;
    d->revision = 0;
}

Document::~Document() = default;

// ---------------------------------------------------------------- the change primitive

const Record *DocumentData::live(ObjectId id) const {
    if (id <= 0 || id > ObjectId(objects.size()))
        return nullptr;
    const Record &r = objects[size_t(id - 1)];
    if (r.kind() == ObjectKind::None || r.erased)
        return nullptr;
    return &r;
}

// Like live(), but an erased entity is still returned. Its owner can so be asked after the
// erasure; an emptied slot has kind None and gives null here too.
const Record *DocumentData::any(ObjectId id) const {
    if (id <= 0 || id > ObjectId(objects.size()))
        return nullptr;
    const Record &r = objects[size_t(id - 1)];
    return r.kind() == ObjectKind::None ? nullptr : &r;
}

// Ids are handed out in rising order and not used again, since the array only grows: undo steps,
// draw orders and the entity log hold bare ids and rely on them meaning the same object later. The
// new slot has kind None until put() fills it.
ObjectId DocumentData::allocate() {
    if (ObjectId(objects.size()) >= kMostObjects)
        throw std::bad_alloc(); // far beyond what memory holds anyway
    objects.emplace_back();
    return ObjectId(objects.size());
}

// Kinds without a name of their own, entities among them, give an empty string.
QString DocumentData::recordName(const Record &r) {
    switch (r.kind()) {
    case ObjectKind::Layer:
        return recordValue<Layer>(r)->name;
    case ObjectKind::Linetype:
        return recordValue<Linetype>(r)->name;
    case ObjectKind::TextStyle:
        return recordValue<TextStyle>(r)->name;
    case ObjectKind::Block:
        return recordValue<Block>(r)->name;
    case ObjectKind::Layout:
        return recordValue<Layout>(r)->name;
    case ObjectKind::DimStyle:
        return recordValue<DimStyle>(r)->name;
    default:
        return QString();
    }
}

// Replaces the whole record of an id. An empty Record takes the object away, and going from an
// empty slot to a filled one is how an addition looks. With `recordUndo` false, as undo and redo
// call it, the change is neither filed nor counted, so that playing a step back does not clear the
// redo stack.
void DocumentData::put(ObjectId id, Record value, bool recordUndo) {
    // `value` is this call's own: its entity takes the properties' value kept for equal ones.
    if (const Entity *e = recordValue<Entity>(value))
        entityProps.share(const_cast<Entity *>(e)->props);
    Record &slot = objects[size_t(id - 1)];
    // Moved out, not copied: from here on `before` is the one holder of the old value. The name
    // index and invalidate() read it below, so it may be moved into the undo step only after them.
    Record before = std::move(slot);
    // Name index of table records.
    if (before.kind() != ObjectKind::None && before.kind() != ObjectKind::Entity && !before.erased) {
        // The old name leaves the index before the new one enters. For a renaming "A" to "B" the
        // key "a" goes and "b" comes; when only the case changes, the same key is removed and put
        // back. The entry is removed only while it points at this id, so a name held by another
        // record stays.
        auto &index = names[tableIndex(before.kind())];
        const QString k = key(recordName(before));
        if (index.value(k) == id)
            index.remove(k);
    }
    slot = std::move(value);
    const Record &after = slot;
    if (after.kind() != ObjectKind::None && after.kind() != ObjectKind::Entity && !after.erased)
        names[tableIndex(after.kind())].insert(key(recordName(after)), id);
    if (before.kind() == ObjectKind::None && after.kind() != ObjectKind::None &&
        after.kind() != ObjectKind::Entity) {
        // Listed once, when first made (an undone and redone record keeps its place): a set, not a
        // search of the table, so that loading many records stays linear.
        if (tableMembers.insert(id).second)
            tables[tableIndex(after.kind())].append(id);
    }
    // Reads both values: an undone addition has an owner only in `before`, a new entity only in
    // `after`.
    invalidate(id, before, after);
    // When the slot is emptied, `after` has no kind, so observers are told the kind it had. An
    // emptied slot and an erased entity both reach them as erased.
    const ObjectChange change{id, after.kind() != ObjectKind::None ? after.kind() : before.kind(),
                              after.kind() == ObjectKind::None || after.erased};
    if (recordUndo) {
        if (undoEnabled)
            record(ObjectStep{id, std::move(before), after});
        else
            ++revision; // what record() counts, without copying values nobody keeps
    }
    // Last, so an observer that reads the document finds the new value, the name index and the
    // stale marks already in place. With undo off, as during construction, observers hear nothing.
    if (undoEnabled)
        notify(change);
}

// Makes the grids built so far start over. The log's start moves to the new revision: if that goes
// from 41 to 42, a grid last brought up to 41 lies before the start, and grid() builds it instead
// of reading a log that no longer tells what it missed.
void DocumentData::geometryChanged() {
    ++geometryRevision;
    entityLog.clear();
    entityLogStart = geometryRevision;
}

// Decides how much a change costs the caches. An entity directly in a layout loses its own box and
// gets a log entry, which grids can follow. An entity in a block, or a block itself, clears the
// boxes and summaries altogether. Other records leave the boxes alone but force the grids to be
// built again.
void DocumentData::invalidate(ObjectId id, const Record &before, const Record &after) {
    // A log this long costs a grid more to catch up on than to build.
    constexpr size_t kEntityLogLimit = 65536;
    // Sends the next query back to fillExtents, which skips boxes still known. After one entity of
    // a layout has changed, that means working out its box again, plus those of entities that had
    // none.
    extentsComplete.store(false, std::memory_order_relaxed);
    if (before.kind() == ObjectKind::Entity || after.kind() == ObjectKind::Entity) {
        // The old record tells the owner when the new one is no longer an entity, as after an
        // undone addition.
        const ObjectId owner = after.kind() == ObjectKind::Entity ? after.owner : before.owner;
        const Record *ownerRecord = any(owner);
        if (ownerRecord && ownerRecord->kind() == ObjectKind::Block) {
            forgetAllExtents(); // inserts of this block change with it
            return;
        }
        boxes.forget(id);
        if (entityLog.size() >= kEntityLogLimit) {
            geometryChanged();
            return;
        }
        // The revision rises before it is logged, so entries stand in rising order, which the
        // binary search in catchUpGrid needs. An entry carries the revision that includes its
        // change: a grid at that revision has already seen it.
        ++geometryRevision;
        entityLog.emplace_back(geometryRevision, id);
        return;
    }
    if (before.kind() == ObjectKind::Block || after.kind() == ObjectKind::Block) {
        forgetAllExtents();
        return;
    }
    // A layer may have been frozen or thawed, which changes what visible() lets into a grid
    // without touching a box.
    geometryChanged();
}

void DocumentData::forgetAllExtents() {
    geometryChanged(); // every box may change: no grid catches up on that
    extentsComplete.store(false, std::memory_order_relaxed);
    boxes.clear();
    blockSummaries.clear();
}

void DocumentData::variableChanged(const QString &name) {
    // Point symbols of a size in drawing units are part of the points' boxes.
    if (name == QLatin1String("PDMODE") || name == QLatin1String("PDSIZE"))
        forgetAllExtents();
}

// Counts a change and files it for undo. With undo off only the count is kept, and `modified`
// stays as it was. A new change drops the redo stack, whose steps were recorded against a state
// that no longer follows. Inside a group the change waits in `openGroup`; outside one it becomes a
// step of its own without a name.
void DocumentData::record(Change change) {
    ++revision;
    if (!undoEnabled)
        return;
    modified = true;
    redoStack.clear();
    if (groupDepth > 0) {
        openGroup.changes.push_back(std::move(change));
        return;
    }
    UndoStep step;
    step.changes.push_back(std::move(change));
    undoStack.push_back(std::move(step));
}

void DocumentData::notify(const ObjectChange &change) {
    const auto observersNow = observers; // an observer may remove itself
    for (const ChangeObserver &o : observersNow)
        o(change);
}

void DocumentData::setOrder(ObjectId owner, const DrawOrder &order, bool recordUndo) {
    DrawOrder &slot = orders[owner];
    const DrawOrder before = slot;
    slot = order;
    // A grid numbers its items by their position in the draw order, so a new order makes those
    // numbers wrong even though no box has changed.
    geometryChanged();
    if (recordUndo)
        record(OrderStep{owner, before, order});
}

void DocumentData::setVariable(const QString &name, const QVariant &value, bool recordUndo) {
    const QVariant before = variables.value(name);
    // The types are compared as well, because QVariant can call an integer 1 and a double 1.0
    // equal after converting them; a value that changes only its type is still stored.
    if (before == value && before.type() == value.type())
        return;
    variables.insert(name, value);
    variableChanged(name);
    // The current colour stands on both sides of the step, since a change made here leaves it
    // alone; setCurrentColor files its own step with two different colours.
    if (recordUndo)
        record(VariableStep{name, before, value, currentColor, currentColor});
}

// Plays one change back or forth without recording it. undo() and redo() count the revision and
// move the step between the stacks themselves.
void DocumentData::applyChange(const Change &change, bool forward) {
    if (const auto *o = std::get_if<ObjectStep>(&change)) {
        put(o->id, forward ? o->after : o->before, false);
    } else if (const auto *o = std::get_if<OrderStep>(&change)) {
        orders[o->owner] = forward ? o->after : o->before;
        geometryChanged();
    } else if (const auto *o = std::get_if<VariableStep>(&change)) {
        variables.insert(o->name, forward ? o->after : o->before);
        variableChanged(o->name);
        // The variable holds just the index of the colour while `currentColor` holds the colour
        // itself, so both have to go back together.
        if (o->name == QLatin1String("CECOLOR"))
            currentColor = forward ? o->afterColor : o->beforeColor;
    }
}

// ---------------------------------------------------------------- any object

ObjectKind Document::kindOf(ObjectId id) const {
    const Record *r = d->live(id);
    return r ? r->kind() : ObjectKind::None;
}

QString Document::nameOf(ObjectId id) const {
    const Record *r = d->live(id);
    return r ? DocumentData::recordName(*r) : QString();
}

template <typename T> const T *DocumentData::get(ObjectId id) const {
    const Record *r = live(id);
    return r ? recordValue<T>(*r) : nullptr;
}

// In order of creation. `tables` keeps ids whose record was undone or removed, so that a redone
// one returns to its old place; they are passed over here.
QVector<ObjectId> DocumentData::liveTable(ObjectKind kind) const {
    QVector<ObjectId> out;
    for (ObjectId id : tables[tableIndex(kind)]) {
        const Record *r = live(id);
        if (r && r->kind() == kind)
            out.append(id);
    }
    return out;
}

ObjectId DocumentData::lookup(ObjectKind kind, const QString &name) const {
    // Short ASCII names (most of them) are folded on the stack: no allocation for each look-up.
    constexpr int kShort = 64;
    if (name.size() <= kShort) {
        QChar folded[kShort];
        bool ascii = true;
        for (int i = 0; i < name.size() && ascii; ++i) {
            const ushort u = name[i].unicode();
            ascii = u < 0x80;
            // Only A to Z are shifted: "Wall-2" becomes "wall-2". The first character from 0x80 up
            // ends the loop, and the whole name then goes through key().
            folded[i] = QChar(ushort(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u));
        }
        // fromRawData does not copy the characters: the string refers to the array on the stack
        // and must not be kept beyond this look-up.
        if (ascii)
            return names[tableIndex(kind)].value(QString::fromRawData(folded, name.size()), kNoObject);
    }
    return names[tableIndex(kind)].value(key(name), kNoObject);
}

Status DocumentData::addRecord(ObjectKind kind, Record record, ObjectId *id) {
    // The name is looked up before an id is taken, so a duplicate costs no slot. Case does not
    // count: with "Walls" in the table, "WALLS" is refused. `*id` is written only on success.
    if (lookup(kind, recordName(record)) != kNoObject)
        return Status::failure(QStringLiteral("名称“%1”已存在").arg(recordName(record)));
    const ObjectId newId = allocate();
    put(newId, std::move(record), true);
    if (id)
        *id = newId;
    return Status::success();
}

// ---------------------------------------------------------------- layers

QVector<ObjectId> Document::layers() const {
    return d->liveTable(ObjectKind::Layer);
}

const Layer *Document::layer(ObjectId id) const {
    return d->get<Layer>(id);
}

ObjectId Document::layerId(const QString &name) const {
    return d->lookup(ObjectKind::Layer, name);
}

Status Document::addLayer(const Layer &value, ObjectId *id) {
    if (const Status name = checkName(ObjectKind::Layer, value.name); !name)
        return name;
    // addRecord would refuse the duplicate too, but only after checkLayerValue has been given the
    // document; here it is refused before that, with a message that names the layer.
    if (layerId(value.name) != kNoObject)
        return Status::failure(QStringLiteral("图层“%1”已存在").arg(value.name));
    // Opened before the check, so that whatever the check changes in the document joins the layer
    // in one undo step. If nothing changes, endGroup files no step.
    GroupGuard group(*this);
    Layer layer = value;
    const Status valid = checkLayerValue(*this, layer);
    if (!valid)
        return valid;
    return d->addRecord(ObjectKind::Layer, Record(layer), id);
}

Status Document::setLayer(ObjectId id, const Layer &value) {
    const Layer *old = layer(id);
    if (!old)
        return Status::failure(QStringLiteral("图层不存在"));
    // A copy, because put() below moves the old record out of its slot while the old name is still
    // needed for the entities.
    const Layer before = *old;
    const bool renamed = before.name != value.name;
    if (renamed) {
        if (before.name == QLatin1String("0") || value.name == QLatin1String("0"))
            return Status::failure(QStringLiteral("不能重命名图层“0”"));
        if (const Status name = checkName(ObjectKind::Layer, value.name); !name)
            return name;
        // Finding this layer itself is fine: renaming "Walls" to "WALLS" looks up the same folded
        // name and gets its own id back. Only another layer's id is a clash.
        const ObjectId other = layerId(value.name);
        if (other != kNoObject && other != id)
            return Status::failure(QStringLiteral("图层“%1”已存在").arg(value.name));
    }
    // Worked out before the record changes: after a renaming CLAYER would still hold the old name
    // and no longer match.
    const bool isCurrent = key(before.name) == key(currentLayer());
    if (value.frozen && isCurrent)
        return Status::failure(QStringLiteral("不能冻结当前图层“%1”").arg(before.name));
    Layer layer = value;
    GroupGuard group(*this);
    const Status valid = checkLayerValue(*this, layer);
    if (!valid)
        return valid;
    if (layer == before)
        return Status::success();
    d->put(id, Record(layer), true);
    if (renamed) {
        // Entities refer to their layer by name, so the new name has to be written into them, and
        // in blocks and layouts alike, hence the walk over the whole array. Erased entities keep
        // the old name: undo brings one back only after it has undone this later renaming, so the
        // names agree again by then.
        for (ObjectId e = 1; e <= ObjectId(d->objects.size()); ++e) {
            const Record *r = d->live(e);
            if (!r || r->kind() != ObjectKind::Entity)
                continue;
            Entity entity = *recordValue<Entity>(*r);
            // Entities that renameLayerIn leaves alone are not put, which keeps them out of the
            // undo step and their boxes in the cache.
            if (renameLayerIn(entity, before.name, layer.name))
                d->put(e, Record(entity, r->owner), true);
        }
        // CLAYER holds a name as well. It changes within the same group, so one undo takes back
        // the layer, its entities and the variable together.
        if (isCurrent)
            d->setVariable(QStringLiteral("CLAYER"), layer.name, true);
    }
    return Status::success();
}

Status Document::removeLayer(ObjectId id) {
    const Layer *old = layer(id);
    if (!old)
        return Status::failure(QStringLiteral("图层不存在"));
    if (old->name == QLatin1String("0"))
        return Status::failure(QStringLiteral("不能删除图层“0”"));
    if (key(old->name) == key(currentLayer()))
        return Status::failure(QStringLiteral("不能删除当前图层“%1”").arg(old->name));
    // Erased entities do not keep a layer from being removed. Undo runs backwards, so the layer is
    // back before an entity erased earlier returns to it.
    for (ObjectId e = 1; e <= ObjectId(d->objects.size()); ++e) {
        const Record *r = d->live(e);
        if (r && r->kind() == ObjectKind::Entity && usesLayer(*recordValue<Entity>(*r), old->name))
            return Status::failure(QStringLiteral("图层“%1”上仍有对象").arg(old->name));
    }
    // An empty record, not an erased mark as for entities: the name leaves the index and is free
    // for a new layer at once.
    d->put(id, Record(), true);
    return Status::success();
}

QString Document::currentLayer() const {
    return d->variables.value(QStringLiteral("CLAYER")).toString();
}

Status Document::setCurrentLayer(const QString &name) {
    const Layer *l = layerByName(name);
    if (!l)
        return Status::failure(QStringLiteral("图层“%1”不存在").arg(name));
    if (l->frozen)
        return Status::failure(QStringLiteral("不能把冻结的图层“%1”置为当前").arg(name));
    // Stores the name as the layer spells it, so asking for "walls" makes "Walls" current.
    d->setVariable(QStringLiteral("CLAYER"), l->name, true);
    return Status::success();
}

// ---------------------------------------------------------------- linetypes

QVector<ObjectId> Document::linetypes() const {
    return d->liveTable(ObjectKind::Linetype);
}

const Linetype *Document::linetype(ObjectId id) const {
    return d->get<Linetype>(id);
}

ObjectId Document::linetypeId(const QString &name) const {
    return d->lookup(ObjectKind::Linetype, name);
}

Status Document::addLinetype(const Linetype &value, ObjectId *id) {
    if (const Status name = checkName(ObjectKind::Linetype, value.name); !name)
        return name;
    for (double dash : value.dashes) {
        if (!std::isfinite(dash))
            return Status::failure(QStringLiteral("线型“%1”的图案无效").arg(value.name));
    }
    return d->addRecord(ObjectKind::Linetype, Record(value), id);
}

Status Document::ensureLinetype(const QString &name) {
    // ByLayer and ByBlock pass without a look-up. A name that is neither in the drawing nor among
    // the standard linetypes is a failure, not an empty linetype.
    if (isByLayerOrByBlock(name) || linetypeId(name) != kNoObject)
        return Status::success();
    const Linetype *standard = standardLinetype(name);
    if (!standard)
        return Status::failure(QStringLiteral("线型“%1”未加载").arg(name));
    return addLinetype(*standard);
}

// ---------------------------------------------------------------- text styles

QVector<ObjectId> Document::textStyles() const {
    return d->liveTable(ObjectKind::TextStyle);
}

const TextStyle *Document::textStyle(ObjectId id) const {
    return d->get<TextStyle>(id);
}

ObjectId Document::textStyleId(const QString &name) const {
    return d->lookup(ObjectKind::TextStyle, name);
}

Status Document::addTextStyle(const TextStyle &value, ObjectId *id) {
    return addNamedRecord(*d, ObjectKind::TextStyle, value, checkTextStyleValue, id);
}

Status Document::setTextStyle(ObjectId id, const TextStyle &value) {
    return setNamedRecord(*d, ObjectKind::TextStyle, id, value, checkTextStyleValue);
}

// ---------------------------------------------------------------- dimension styles

namespace {

// A scale of 0 is accepted, and the sizes may be 0 too, but a measuring factor of 0 is not, since
// it would turn each length into 0; a negative factor passes. `units` may be 6, one past the last
// name of the enum.
Status checkDimStyle(const Document &doc, const DimStyle &s) {
    const double sizes[] = {s.arrowSize, s.extensionOffset, s.extensionExtend, s.textHeight, s.textGap};
    bool valid = std::isfinite(s.scale) && s.scale >= 0 && std::isfinite(s.measureFactor) && s.measureFactor != 0 &&
                 s.precision >= 0 && s.precision <= 8 && s.angularPrecision >= 0 && s.angularPrecision <= 8 &&
                 s.units >= DimStyle::Scientific && s.units <= 6 && (s.textAbove >= 0 && s.textAbove <= 4);
    for (double size : sizes)
        valid = valid && std::isfinite(size) && size >= 0;
    if (!valid)
        return Status::failure(QStringLiteral("标注样式“%1”的参数无效").arg(s.name));
    if (!doc.textStyleId(s.textStyle))
        return Status::failure(QStringLiteral("文字样式“%1”不存在").arg(s.textStyle));
    return Status::success();
}

} // namespace

QVector<ObjectId> Document::dimStyles() const {
    return d->liveTable(ObjectKind::DimStyle);
}

const DimStyle *Document::dimStyle(ObjectId id) const {
    return d->get<DimStyle>(id);
}

ObjectId Document::dimStyleId(const QString &name) const {
    return d->lookup(ObjectKind::DimStyle, name);
}

Status Document::addDimStyle(const DimStyle &value, ObjectId *id) {
    if (!isValidTableName(value.name))
        return Status::failure(QStringLiteral("标注样式名称无效：%1").arg(value.name));
    const Status valid = checkDimStyle(*this, value);
    if (!valid)
        return valid;
    DimStyle style = value;
    // The text style is stored under its record's own spelling. Since checkDimStyle has found it,
    // the id is valid here.
    style.textStyle = nameOf(textStyleId(value.textStyle));
    return d->addRecord(ObjectKind::DimStyle, Record(style), id);
}

Status Document::setDimStyle(ObjectId id, const DimStyle &value) {
    const DimStyle *old = dimStyle(id);
    if (!old)
        return Status::failure(QStringLiteral("标注样式不存在"));
    if (old->name != value.name)
        return Status::failure(QStringLiteral("不能重命名标注样式“%1”").arg(old->name));
    const Status valid = checkDimStyle(*this, value);
    if (!valid)
        return valid;
    DimStyle style = value;
    style.textStyle = nameOf(textStyleId(value.textStyle));
    // Compared after the text style took its record's spelling: a value that differs from the old
    // one only by "STANDARD" for "Standard" counts as unchanged and makes no undo step.
    if (style == *old)
        return Status::success();
    d->put(id, Record(style), true);
    return Status::success();
}

// ---------------------------------------------------------------- blocks

QVector<ObjectId> Document::blocks() const {
    return d->liveTable(ObjectKind::Block);
}

const Block *Document::block(ObjectId id) const {
    return d->get<Block>(id);
}

ObjectId Document::blockId(const QString &name) const {
    return d->lookup(ObjectKind::Block, name);
}

Status Document::addBlock(const Block &value, ObjectId *id) {
    return addNamedRecord(*d, ObjectKind::Block, value, checkBlockValue, id);
}

Status Document::setBlock(ObjectId id, const Block &value) {
    return setNamedRecord(*d, ObjectKind::Block, id, value, checkBlockValue);
}

// ---------------------------------------------------------------- layouts

QVector<ObjectId> Document::layouts() const {
    QVector<ObjectId> ids = d->liveTable(ObjectKind::Layout);
    // The model comes first whatever its tab order. The sort is stable, so paper layouts with the
    // same tab order stay in order of creation.
    std::stable_sort(ids.begin(), ids.end(), [this](ObjectId a, ObjectId b) {
        const Layout *la = layout(a), *lb = layout(b);
        if (la->isModel() != lb->isModel())
            return la->isModel();
        return la->tabOrder < lb->tabOrder;
    });
    return ids;
}

const Layout *Document::layout(ObjectId id) const {
    return d->get<Layout>(id);
}

ObjectId Document::layoutId(const QString &name) const {
    return d->lookup(ObjectKind::Layout, name);
}

ObjectId Document::modelSpace() const {
    return d->model;
}

QStringList Document::layoutNames() const {
    QStringList names;
    for (ObjectId id : layouts())
        names << layout(id)->name;
    return names;
}

Status Document::addLayout(const Layout &value, ObjectId *id) {
    if (const Status name = checkName(ObjectKind::Layout, value.name); !name)
        return name;
    return d->addRecord(ObjectKind::Layout, Record(value), id);
}

// ---------------------------------------------------------------- entities

Status Document::addEntity(ObjectId owner, const Entity &value, ObjectId *id, BlockCycles cycles) {
    // Copies the value and goes on with the overload that may change and move it.
    return addEntity(owner, Entity(value), id, cycles);
}

Status Document::addEntity(ObjectId owner, Entity &&value, ObjectId *id, BlockCycles cycles) {
    // kindOf gives None for an id that is not live, so a missing owner is refused together with
    // owners of the wrong kind.
    const ObjectKind ownerKind = kindOf(owner);
    if (ownerKind != ObjectKind::Layout && ownerKind != ObjectKind::Block)
        return Status::failure(QStringLiteral("对象的所有者无效"));
    GroupGuard group(*this);
    const Status valid = checkEntityValue(*this, owner, value, cycles == BlockCycles::Keep);
    if (!valid)
        return valid;
    const ObjectId newId = d->allocate();
    // The id joins the draw order for good: undoing the addition leaves it there, unused.
    d->orders[owner].append(std::uint32_t(newId));
    // Comes after the id has joined the draw order: put() calls the observers, and one that walks
    // the owner's entities goes by that order and would miss the new one. It also raises the
    // geometry revision, which makes a grid notice that the order has grown.
    d->put(newId, Record(std::move(value), owner), true);
    if (id)
        *id = newId;
    return Status::success();
}

Status Document::setEntity(ObjectId id, const Entity &value) {
    const Record *r = d->live(id);
    if (!r || r->kind() != ObjectKind::Entity)
        return Status::failure(QStringLiteral("对象不存在或已删除"));
    const ObjectId owner = r->owner;
    // It is the entity's present layer that must not be locked; the layer named by the new value
    // is left to checkEntityValue.
    const Layer *current = layerByName(recordValue<Entity>(*r)->props->layer);
    if (current && current->locked)
        return Status::failure(QStringLiteral("对象在锁定的图层“%1”上").arg(current->name));
    const Entity &before = *recordValue<Entity>(*r);
    // An insert that goes on naming the same block adds no new reference, so it is checked the way
    // an addition with BlockCycles::Keep is. Block names are found without regard to case, hence
    // the comparison without it.
    const bool sameReference =
        before.type() == EntityType::Insert && value.type() == EntityType::Insert &&
        referencedBlock(before).compare(referencedBlock(value), Qt::CaseInsensitive) == 0;
    GroupGuard group(*this);
    Entity entity = value;
    const Status valid = checkEntityValue(*this, owner, entity, sameReference);
    if (!valid)
        return valid;
    d->put(id, Record(std::move(entity), owner), true);
    return Status::success();
}

Status Document::eraseEntity(ObjectId id) {
    const Record *r = d->live(id);
    if (!r || r->kind() != ObjectKind::Entity)
        return Status::failure(QStringLiteral("对象不存在或已删除"));
    const Layer *current = layerByName(recordValue<Entity>(*r)->props->layer);
    if (current && current->locked)
        return Status::failure(QStringLiteral("对象在锁定的图层“%1”上").arg(current->name));
    // The entity stays in its slot with a mark: its kind and owner can still be read, and its id
    // keeps its place in the draw order, so undoing the erasure puts it back where it was.
    Record erased = *r;
    erased.erased = true;
    d->put(id, erased, true);
    return Status::success();
}

const Entity *Document::entity(ObjectId id) const {
    return d->get<Entity>(id);
}

ObjectId Document::ownerOf(ObjectId id) const {
    // Answers for an erased entity too, so an observer told of an erasure can find out where the
    // entity was.
    const Record *r = d->any(id);
    return r ? r->owner : kNoObject;
}

QVector<ObjectId> Document::entities(ObjectId owner) const {
    QVector<ObjectId> out;
    forEachEntity(owner, [&out](ObjectId id, const Entity &) { out.append(id); });
    return out;
}

// Reads a stretch of the draw order by position, for callers that go through a large owner in
// pieces. Positions of erased or undone entities count but append nothing, so a piece may yield
// fewer than `count`. The result is the length of the whole order, which tells the caller where to
// stop, not the number appended.
int Document::entitiesInOrder(ObjectId owner, int from, int count, QVector<ObjectId> *out) const {
    const auto it = d->orders.find(owner);
    if (it == d->orders.end())
        return 0;
    const DrawOrder &order = it->second;
    // Added in 64 bits, so that a large `from` plus a large `count` does not overflow. With 10
    // positions, from 8 and count 5 give min(10, 13) = 10, and positions 8 and 9 are read.
    // Negative arguments count as 0.
    const int end = int(std::min<qint64>(order.size(), qint64(std::max(0, from)) + std::max(0, count)));
    for (int at = std::max(0, from); at < end; ++at) {
        const ObjectId id = order[at];
        const Record *r = d->live(id);
        if (r && r->kind() == ObjectKind::Entity && r->owner == owner)
            out->append(id);
    }
    return order.size();
}

int Document::entityCount(ObjectId owner) const {
    int n = 0;
    forEachEntity(owner, [&n](ObjectId, const Entity &) { ++n; });
    return n;
}

// Visits the owner's entities in draw order. Each id is looked up just before its visit: one the
// visitor has erased meanwhile is passed over, and one it has added is not visited, as the copied
// order does not hold it.
void Document::forEachEntity(ObjectId owner, const std::function<void(ObjectId, const Entity &)> &fn) const {
    const auto it = d->orders.find(owner);
    if (it == d->orders.end())
        return;
    const DrawOrder order = it->second; // the visitor may change the document
    for (ObjectId id : order) {
        const Record *r = d->live(id);
        if (r && r->kind() == ObjectKind::Entity && r->owner == owner)
            fn(id, *recordValue<Entity>(*r));
    }
}

Status Document::setDrawOrder(ObjectId owner, const QVector<ObjectId> &order) {
    QVector<ObjectId> current = entities(owner);
    // Sorted, the two lists must be equal: the new order has to name the owner's live entities
    // once each. For 3, 5 and 9 the order 9, 3, 5 passes, while 3, 3, 9 or a missing 5 does not.
    QVector<ObjectId> sortedNew = order, sortedOld = current;
    std::sort(sortedNew.begin(), sortedNew.end());
    std::sort(sortedOld.begin(), sortedOld.end());
    if (sortedNew != sortedOld)
        return Status::failure(QStringLiteral("绘图次序无效"));
    if (order == current)
        return Status::success();
    DrawOrder ids; // the owner's own entities, so every id fits
    ids.reserve(order.size());
    for (ObjectId id : order)
        ids.append(std::uint32_t(id));
    // The new order leaves out the ids of erased entities. Undo restores the old list with them in
    // it before it reaches their erasure, so they find their places again.
    d->setOrder(owner, ids, true);
    return Status::success();
}

// ---------------------------------------------------------------- variables

QStringList Document::variableNames() {
    QStringList names;
    for (const DrawingVariable &v : drawingVariables())
        names << QString::fromLatin1(v.name);
    return names;
}

QVariant Document::variable(const QString &name) const {
    // The table decides how a variable is spelled. An unknown name gives an invalid QVariant.
    const DrawingVariable *v = findDrawingVariable(name);
    return v ? d->variables.value(QString::fromLatin1(v->name)) : QVariant();
}

// Checks the value against the variable's definition and then sends those that name something in
// the drawing through their own rules. What is stored is `checked`, not `value`, so the type is
// the one checkedVariableValue settled on.
Status Document::setVariable(const QString &name, const QVariant &value) {
    const DrawingVariable *v = findDrawingVariable(name);
    if (!v)
        return Status::failure(QStringLiteral("未知的变量：%1").arg(name));
    const QString varName = QString::fromLatin1(v->name);
    const QVariant checked = checkedVariableValue(*v, value);
    if (!checked.isValid())
        return Status::failure(QStringLiteral("变量 %1 的值无效").arg(varName));
    if (varName == QLatin1String("CLAYER"))
        return setCurrentLayer(checked.toString());
    if (varName == QLatin1String("CECOLOR")) {
        const CadColor c = CadColor::fromIndex(checked.toInt());
        return c.isValid() ? setCurrentColor(c) : Status::failure(QStringLiteral("颜色无效"));
    }
    if (varName == QLatin1String("CELWEIGHT") && !Lineweight::isValid(checked.toInt()))
        return Status::failure(QStringLiteral("线宽无效"));
    if (varName == QLatin1String("CELTYPE")) {
        // Loading a standard linetype and making it current are one undo step.
        GroupGuard group(*this);
        const Status s = ensureLinetype(checked.toString());
        if (!s)
            return s;
        const ObjectId lt = linetypeId(checked.toString());
        // Takes the linetype's own spelling where there is a record of it, and otherwise the name
        // that ensureLinetype has let pass.
        d->setVariable(varName, lt ? nameOf(lt) : checked.toString(), true);
        return Status::success();
    }
    if (varName == QLatin1String("DIMSTYLE")) {
        const ObjectId style = dimStyleId(checked.toString());
        if (!style)
            return Status::failure(QStringLiteral("标注样式“%1”不存在").arg(checked.toString()));
        d->setVariable(varName, nameOf(style), true);
        return Status::success();
    }
    if (varName == QLatin1String("TEXTSTYLE")) {
        const ObjectId style = textStyleId(checked.toString());
        if (!style)
            return Status::failure(QStringLiteral("文字样式“%1”不存在").arg(checked.toString()));
        d->setVariable(varName, nameOf(style), true);
        return Status::success();
    }
    d->setVariable(varName, checked, true);
    return Status::success();
}

CadColor Document::currentColor() const {
    return d->currentColor;
}

Status Document::setCurrentColor(const CadColor &color) {
    if (!color.isValid())
        return Status::failure(QStringLiteral("颜色无效"));
    if (color == d->currentColor)
        return Status::success();
    // Built while the old index and colour are still in place. It does not go through
    // DocumentData::setVariable, which returns early when the index is unchanged and could not
    // file two different colours.
    VariableStep step{QStringLiteral("CECOLOR"), d->variables.value(QStringLiteral("CECOLOR")), color.index(),
                      d->currentColor, color};
    d->currentColor = color;
    d->variables.insert(step.name, step.after);
    d->record(step);
    return Status::success();
}

// ---------------------------------------------------------------- undo

GroupGuard::GroupGuard(Document &doc) : m_doc(doc) {
    m_doc.beginGroup();
}

GroupGuard::~GroupGuard() {
    m_doc.endGroup();
}

void Document::beginGroup(const QString &name) {
    // Groups nest: the outermost one clears the open step and gives it its name, and inner ones
    // only raise the depth. The group that addLayer opens so melts into the one its caller has
    // open.
    if (d->groupDepth++ == 0) {
        d->openGroup = UndoStep();
        d->openGroup.name = name;
    }
}

void Document::endGroup() {
    // An end without a beginning is ignored, so the depth cannot drop below 0.
    if (d->groupDepth == 0)
        return;
    if (--d->groupDepth > 0)
        return;
    // A group in which nothing changed leaves no step, so a command that failed its checks does
    // not appear as something to undo.
    if (!d->openGroup.changes.empty() && d->undoEnabled)
        d->undoStack.push_back(std::move(d->openGroup));
    d->openGroup = UndoStep();
}

bool Document::canUndo() const {
    // Not inside a group: the open group's changes are newer than the top of the stack but not on
    // it yet, and undoing beneath them would bring back values they do not follow from.
    return d->groupDepth == 0 && !d->undoStack.empty();
}

bool Document::canRedo() const {
    return d->groupDepth == 0 && !d->redoStack.empty();
}

QString Document::undoName() const {
    return d->undoStack.empty() ? QString() : d->undoStack.back().name;
}

bool Document::undo() {
    if (!canUndo())
        return false;
    UndoStep step = std::move(d->undoStack.back());
    d->undoStack.pop_back();
    // Backwards, because one step may change the same object twice. For A to B and then B to C,
    // going back writes B and then A; in forward order it would write A and then B and end on the
    // wrong value.
    for (auto it = step.changes.rbegin(); it != step.changes.rend(); ++it)
        d->applyChange(*it, false);
    // Undoing raises the revision as well, so whoever compares revisions sees a change and not an
    // earlier number again.
    ++d->revision;
    d->modified = true;
    d->redoStack.push_back(std::move(step));
#ifndef NDEBUG
    QString problem;
    Q_ASSERT_X(checkIntegrity(&problem), "Document::undo", qPrintable(problem));
#endif
    return true;
}

bool Document::redo() {
    if (!canRedo())
        return false;
    UndoStep step = std::move(d->redoStack.back());
    d->redoStack.pop_back();
    // Forwards, in the order the changes were first made.
    for (const Change &c : step.changes)
        d->applyChange(c, true);
    ++d->revision;
    d->modified = true;
    d->undoStack.push_back(std::move(step));
#ifndef NDEBUG
    QString problem;
    Q_ASSERT_X(checkIntegrity(&problem), "Document::redo", qPrintable(problem));
#endif
    return true;
}

void Document::clearUndo() {
    d->undoStack.clear();
    d->redoStack.clear();
}

void Document::setUndoEnabled(bool enabled) {
    d->undoEnabled = enabled;
    // Changes made with undo off are not recorded, so the old steps would put back values from
    // before them. That is why they go.
    if (!enabled)
        clearUndo();
}

bool Document::isUndoEnabled() const {
    return d->undoEnabled;
}

// ---------------------------------------------------------------- notification and state

int Document::addObserver(ChangeObserver observer) {
    // Handles are counted up and not given out again, so removing an observer twice cannot take
    // away a later one.
    const int handle = d->nextObserver++;
    d->observers.insert(handle, std::move(observer));
    return handle;
}

void Document::removeObserver(int handle) {
    d->observers.remove(handle);
}

quint64 Document::revision() const {
    return d->revision;
}

bool Document::isModified() const {
    return d->modified;
}

void Document::setModified(bool modified) {
    d->modified = modified;
}

// ---------------------------------------------------------------- extents and queries

CacheScope::CacheScope(const DocumentData &d) : m_lock(d.cacheMutex), m_d(d) {
    ++m_d.cacheDepth;
}

CacheScope::~CacheScope() {
    --m_d.cacheDepth;
}

bool CacheScope::outermost() const {
    return m_d.cacheDepth == 1;
}

// The box of one entity, kept if its kind is worth it and computed afresh otherwise. It writes to
// `boxes`, so the caller must be in a CacheScope.
Extents DocumentData::cachedExtents(ObjectId id, const Entity &e, const Document &doc) const {
    Extents box;
    if (!BoxCache::worthKeeping(e))
        return computeExtents(e, doc);
    if (!boxes.find(id, &box)) {
        box = computeExtents(e, doc);
        boxes.store(id, box);
    }
    return box;
}

namespace {

// Boxes worked out on the helpers only when there are this many (threads cost more than small work).
constexpr size_t kParallelExtentsFrom = 8192;

// Kinds whose box needs nothing but their own geometry: no block summary, no other entity's box.
bool boxStandsAlone(const Entity &e) {
    return !e.as<InsertGeom>() && !e.as<DimensionGeom>() && !e.as<RawGeom>();
}

} // namespace

void DocumentData::fillExtents(const Document &doc) const {
    // References and kept kinds consult the block summaries, which only this thread may fill: those
    // here, the rest (most of a large drawing) shared out over the cores.
    std::vector<ObjectId> alone;
    for (ObjectId id = 1; id <= ObjectId(objects.size()); ++id) {
        const Record &r = objects[size_t(id - 1)];
        if (r.kind() != ObjectKind::Entity || r.erased)
            continue;
        const Entity &e = *recordValue<Entity>(r);
        // Known boxes are kept, so after a small edit this walk computes little.
        if (!BoxCache::worthKeeping(e) || boxes.known(id))
            continue;
        if (boxStandsAlone(e))
            alone.push_back(id);
        else
            cachedExtents(id, e, doc);
    }
    // The room is made before the helpers start. After that each of them stores under the ids of
    // its own stretch of `alone`, and no two stretches overlap.
    boxes.reserve(objects.size(), alone);
    const auto fill = [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const ObjectId id = alone[i];
            boxes.storeReserved(id, computeExtents(*recordValue<Entity>(objects[size_t(id - 1)]), doc));
        }
    };
    const size_t threads =
        alone.size() < kParallelExtentsFrom ? 1 : std::clamp<size_t>(size_t(usableCores()), 1, 16);
    if (threads == 1) {
        fill(0, alone.size());
    } else {
        std::vector<std::thread> helpers;
        // Rounded up, so the chunks cover the whole list. For 8195 boxes on 8 threads a chunk is
        // 8202 / 8 = 1025: seven chunks take 7175 and the last one the remaining 1020. The min()
        // below cuts the last ranges off at the end of the list.
        const size_t chunk = (alone.size() + threads - 1) / threads;
        for (size_t t = 1; t < threads; ++t)
            helpers.emplace_back(fill, std::min(alone.size(), t * chunk),
                                 std::min(alone.size(), (t + 1) * chunk));
        // This thread works through the first chunk itself instead of waiting idle.
        fill(0, std::min(alone.size(), chunk));
        for (std::thread &helper : helpers)
            helper.join();
    }
    // Set after the joins and with release: a thread that reads true with acquire in entityExtents
    // also sees the boxes stored before it, and may read them without the lock.
    extentsComplete.store(true, std::memory_order_release);
}

Extents Document::entityExtents(ObjectId id) const {
    const Entity *e = entity(id);
    if (!e)
        return {};
    if (!BoxCache::worthKeeping(*e)) // found from the entity alone, on any thread
        return computeExtents(*e, *this);
    Extents box;
    if (d->extentsComplete.load(std::memory_order_acquire) && d->boxes.find(id, &box))
        return box;
    CacheScope scope(*d);
    // Looked at a second time, because another thread may have filled the boxes while this one
    // waited for the lock. The lock already orders the two, so a relaxed read is enough.
    if (d->extentsComplete.load(std::memory_order_relaxed) && d->boxes.find(id, &box))
        return box;
    if (!scope.outermost()) // asked while another box or a block summary is being worked out
        return d->cachedExtents(id, *e, *this);
    // Every box at once (the view and the first pick need them all): later queries only read.
    d->fillExtents(*this);
    return d->cachedExtents(id, *e, *this);
}

// Works out the boxes ahead of time. The grid queries open a scope before they ask for a box, so
// entityExtents is not the outermost there and would work out missing boxes one by one, without
// the helpers.
void Document::prepareExtents() const {
    CacheScope scope(*d);
    if (!d->extentsComplete.load(std::memory_order_relaxed))
        d->fillExtents(*this);
}

Extents Document::blockExtents(ObjectId blockId) const {
    return blockSummary(blockId).extents;
}

BlockSummary Document::blockSummary(ObjectId blockId) const {
    if (kindOf(blockId) != ObjectKind::Block)
        return {};
    CacheScope scope(*d);
    const auto it = d->blockSummaries.find(blockId);
    if (it != d->blockSummaries.end())
        return it->second.summary; // done, or under way (a cycle back into it)
    d->summarizeBlocks(blockId, *this);
    return d->blockSummaries[blockId].summary;
}

// Summarises `root` and every block beneath it not yet known, children before parents, with a
// stack of its own: a file may nest blocks thousands deep.
void DocumentData::summarizeBlocks(ObjectId root, const Document &doc) const {
    struct Frame {
        ObjectId block;
        QVector<ObjectId> entities;
        int next = 0;
    };
    auto referenced = [&](const Entity &e) {
        const QString name = referencedBlock(e);
        return name.isEmpty() ? kNoObject : doc.blockId(name);
    };
    std::vector<Frame> stack;
    auto push = [&](ObjectId block) {
        // The entry is made before the block is finished and with `done` still false. That is the
        // mark by which a cycle is recognised, and it keeps the block from being pushed a second
        // time.
        blockSummaries[block] = SummaryEntry();
        stack.push_back(Frame{block, doc.entities(block)});
    };
    push(root);
    while (!stack.empty()) {
        Frame &top = stack.back();
        if (top.next < top.entities.size()) {
            // `next` moves on before a child is pushed, so the block later resumes with the
            // following entity. `top` must not be used after the push, which may move the stack's
            // frames; the loop therefore starts again and fetches it anew.
            const Entity *e = doc.entity(top.entities[top.next++]);
            const ObjectId child = e ? referenced(*e) : kNoObject;
            if (child != kNoObject && !blockSummaries.count(child))
                push(child);
            continue;
        }
        // Every block it names is summarised now, or under way further up the stack (a cycle).
        BlockSummary s;
        for (ObjectId id : top.entities) {
            const Entity *e = doc.entity(id);
            // Attribute definitions add neither to the box nor to the load of the block.
            if (!e || e->type() == EntityType::AttributeDefinition)
                continue;
            // The blocks it inserts were finished first, so the box of an insert finds their
            // summaries ready instead of starting this walk again from inside.
            s.extents.add(doc.entityExtents(id));
            const ObjectId child = referenced(*e);
            const auto found = child == kNoObject ? blockSummaries.end() : blockSummaries.find(child);
            if (found == blockSummaries.end()) {
                s.load += 1;
            } else if (!found->second.done) {
                s.load += 1; // drawn as a frame: the walk refuses the block already on its way
                s.height = std::max(s.height, 1);
                s.cyclic = true;
            } else {
                const BlockSummary &c = found->second.summary;
                // If referenceCopies gives 6 and the block has a load of 5, this adds 30; an empty
                // block with load 0 counts as 1 for each copy and adds 6.
                s.load += referenceCopies(*e) * std::max(1.0, c.load); // every copy costs, empty or not
                // A block that refers to no other has height 0, one that inserts it has 1, and so
                // on upwards by the deepest child.
                s.height = std::max(s.height, c.height + 1);
                s.cyclic = s.cyclic || c.cyclic;
            }
        }
        SummaryEntry &entry = blockSummaries[top.block];
        entry.summary = s;
        entry.done = true;
        stack.pop_back();
    }
}

bool DocumentData::visible(const Entity &e, ObjectId owner, const Document &doc) const {
    // A viewport is a paper layout's window onto the model: in model space it shows nothing.
    const auto *raw = e.as<RawGeom>();
    if (raw && owner == doc.modelSpace() && raw->kind == QLatin1String("VIEWPORT"))
        return false;
    // An entity whose layer cannot be found is shown. Freezing is the one property of the layer
    // asked here.
    const Layer *l = doc.layerByName(e.props->layer);
    return !l || !l->frozen;
}

// The grid item of an id, or -1 when the grid has none. In the dense form the id is the index
// itself, with place 0 left unused.
int GridCache::itemOf(ObjectId id) const {
    if (!m_dense) {
        const auto found = m_itemByIdSparse.find(id);
        return found == m_itemByIdSparse.end() ? -1 : found->second;
    }
    return id > 0 && size_t(id) < m_itemById.size() ? m_itemById[size_t(id)] : -1;
}

void GridCache::setItemOf(ObjectId id, int item) {
    if (id <= 0)
        return;
    if (!m_dense) {
        m_itemByIdSparse[id] = item;
        return;
    }
    if (size_t(id) >= m_itemById.size())
        m_itemById.resize(size_t(id) + 1, -1);
    m_itemById[size_t(id)] = item;
}

void GridCache::resetItems(size_t items, size_t objects) {
    // A plain table costs a place for each object of the drawing, which pays only when the owner
    // holds at least an eighth of them. With 8000 objects, 1000 items use the table of 8001
    // places, and 999 go into the hash.
    m_dense = items * 8 >= objects;
    m_itemByIdSparse.clear();
    m_itemById.clear();
    if (m_dense)
        m_itemById.assign(objects + 1, -1);
    else
        m_itemByIdSparse.reserve(items);
}

// The box under which an entity stands in its owner's grid. What is erased, moved elsewhere or not
// visible gets an empty box and is not unbounded, so it keeps its item but covers nothing. An
// entity with no valid box, or a kept kind with rays, is reported as unbounded, as it may paint
// outside its box.
Extents DocumentData::gridBox(ObjectId id, ObjectId owner, const Document &doc, bool *unbounded) const {
    *unbounded = false;
    const Record *r = live(id);
    if (!r || r->kind() != ObjectKind::Entity || r->owner != owner)
        return Extents();
    const Entity &e = *recordValue<Entity>(*r);
    if (!visible(e, owner, doc))
        return Extents();
    const Extents box = doc.entityExtents(id);
    const auto *raw = e.as<RawGeom>();
    *unbounded = !box.valid || (raw && !raw->rays.isEmpty());
    return box;
}

// Makes one item for each position of the draw order, including ids that are no longer live. Item
// number and draw position are therefore the same, on which catchUpGrid and entitiesToPaint rely.
void DocumentData::buildGrid(GridCache &cache, ObjectId owner, const Document &doc) const {
    std::vector<std::pair<ObjectId, Extents>> items;
    cache.unbounded.clear();
    const auto found = orders.find(owner);
    cache.resetItems(found == orders.end() ? 0 : size_t(found->second.size()), objects.size());
    if (found != orders.end()) {
        const DrawOrder order = found->second; // a box may be worked out from the document
        items.reserve(size_t(order.size()));
        for (ObjectId id : order) {
            bool unbounded = false;
            const Extents box = gridBox(id, owner, doc, &unbounded);
            if (unbounded)
                cache.unbounded.emplace_back(int(items.size()), id);
            cache.setItemOf(id, int(items.size()));
            items.emplace_back(id, box);
        }
    }
    cache.grid.build(std::move(items));
}

// Brings a grid up to date without building it, first with entities added at the end of the draw
// order and then with those the log names. False means it has to be built; some items may already
// be changed by then, so the caller must not go on using the grid as it is.
bool DocumentData::catchUpGrid(GridCache &cache, ObjectId owner, const Document &doc) const {
    // Entities that may paint anywhere keep their place in a list of their own: a change to one (or
    // a new one) is rare, and a build puts it right.
    auto listedUnbounded = [&cache](ObjectId id) {
        return std::any_of(cache.unbounded.begin(), cache.unbounded.end(),
                           [id](const auto &u) { return u.second == id; });
    };
    const auto found = orders.find(owner);
    const int orderSize = found == orders.end() ? 0 : found->second.size();
    // Additions only lengthen the order. A shorter one was replaced, and its positions no longer
    // match the items.
    if (orderSize < cache.grid.size())
        return false;
    // Entities added since: the draw order grew at its end.
    const int builtItems = cache.grid.size();
    for (int at = builtItems; at < orderSize; ++at) {
        const ObjectId id = found->second[at];
        bool unbounded = false;
        const Extents box = gridBox(id, owner, doc, &unbounded);
        if (unbounded || id <= 0)
            return false;
        // append returns the new item's number. The item lands at the end, which is also the
        // entity's position in the draw order.
        cache.setItemOf(id, cache.grid.append(id, box));
    }
    // Entities changed since: the log is in revision order.
    const auto first = std::upper_bound(entityLog.begin(), entityLog.end(), cache.revision,
                                        [](quint64 revision, const auto &entry) { return revision < entry.first; });
    // Starts at the first entry newer than the grid: for a grid at revision 7 and entries 5, 7, 8
    // and 9 it begins with 8.
    for (auto it = first; it != entityLog.end(); ++it) {
        const ObjectId id = it->second;
        const int item = cache.itemOf(id);
        if (item < 0 || item >= builtItems)
            continue; // another owner's, or added above as it is now
        bool unbounded = false;
        const Extents box = gridBox(id, owner, doc, &unbounded);
        // An entity that was unbounded and no longer is would still stand in the list, so either
        // case calls for a build.
        if (unbounded || listedUnbounded(id))
            return false;
        cache.grid.update(item, box);
    }
    return !cache.grid.wantsBuild();
}

const SpatialGrid &DocumentData::grid(ObjectId owner, const Document &doc) const {
    GridCache &cache = grids[owner];
    if (!cache.built || cache.revision != geometryRevision) {
        // Catching up needs a log that reaches back to the grid's revision. If the log was cleared
        // after that, the grid is older than `entityLogStart` and is built.
        const bool caughtUp = cache.built && cache.revision >= entityLogStart && catchUpGrid(cache, owner, doc);
        if (!caughtUp)
            buildGrid(cache, owner, doc);
        cache.revision = geometryRevision;
        cache.built = true;
    }
    return cache.grid;
}

Extents Document::extents(ObjectId owner) const {
    Extents e;
    forEachEntity(owner, [&](ObjectId id, const Entity &entity) {
        // Entities on frozen layers do not count towards the extents.
        if (d->visible(entity, owner, *this))
            e.add(entityExtents(id));
    });
    return e;
}

QVector<ObjectId> Document::entitiesNear(ObjectId owner, const QPointF &point, double tolerance) const {
    CacheScope scope(*d); // the grid is built and searched by one thread at a time
    Extents box;
    box.add(point.x() - tolerance, point.y() - tolerance);
    box.add(point.x() + tolerance, point.y() + tolerance);
    std::vector<ObjectId> candidates;
    d->grid(owner, *this).query(box, candidates);
    std::vector<std::pair<double, ObjectId>> hits;
    for (ObjectId id : candidates) {
        // The grid compares boxes only, so a candidate may still be far from the point, as with
        // one near the empty corner of a slanting line's box. The exact distance decides.
        const double distance = distanceTo(*entity(id), *this, point);
        if (distance <= tolerance)
            hits.emplace_back(distance, id);
    }
    std::sort(hits.begin(), hits.end(), [](const auto &a, const auto &b) {
        return a.first < b.first || (a.first == b.first && a.second > b.second); // topmost first on ties
    });
    QVector<ObjectId> out;
    for (const auto &h : hits)
        out.append(h.second);
    return out;
}

// Tells whether a grid query can be answered without a build, and brings the grid up to date where
// that is quick. `bounds` may be null and is written only when the answer is true.
bool Document::spatialIndexReady(ObjectId owner, Extents *bounds) const {
    CacheScope scope(*d);
    const auto found = d->grids.find(owner);
    if (found == d->grids.end() || !found->second.built)
        return false;
    GridCache &cache = found->second;
    if (cache.revision != d->geometryRevision) {
        // Catching up on the edits since is quick; a build is not (about a second at a million
        // entities), so a grid that cannot catch up is left for the next pick or snap to build.
        if (cache.revision < d->entityLogStart || !d->catchUpGrid(cache, owner, *this)) {
            // A failed attempt may have changed part of the grid, so it is marked as not built,
            // which makes grid() build it in full.
            cache.built = false;
            return false;
        }
        cache.revision = d->geometryRevision;
    }
    if (bounds)
        *bounds = cache.grid.bounds();
    return true;
}

QVector<ObjectId> Document::entitiesToPaint(ObjectId owner, const Extents &window) const {
    CacheScope scope(*d); // the grid is built and searched by one thread at a time
    // The same entry that grid() brings up to date on the next line, so its unbounded list belongs
    // to the grid queried below.
    const GridCache &cache = d->grids[owner];
    const SpatialGrid &grid = d->grid(owner, *this);
    std::vector<int> hits;
    grid.queryIndexes(window, hits);
    // Both lists are in draw order: merged, an unbounded entity goes before the grid item at its position
    // (which is itself, for a ray with a box).
    QVector<ObjectId> out;
    out.reserve(int(hits.size() + cache.unbounded.size()));
    size_t u = 0;
    for (int i : hits) {
        bool itself = false;
        // With grid hits 2, 5 and 7 and unbounded entities at 5 and 6, the result is 2, 5, 6, 7:
        // at hit 5 the list gives the entity and `itself` keeps it from being added twice, and 6
        // is slipped in before 7.
        while (u < cache.unbounded.size() && cache.unbounded[u].first <= i) {
            itself = itself || (cache.unbounded[u].first == i && cache.unbounded[u].second == grid.idAt(i));
            out.append(cache.unbounded[u++].second);
        }
        if (!itself)
            out.append(grid.idAt(i));
    }
    // Unbounded entities later in the draw order than the last hit; with no hits at all, this is
    // the whole list.
    for (; u < cache.unbounded.size(); ++u)
        out.append(cache.unbounded[u].second);
    return out;
}

QVector<ObjectId> Document::entitiesInside(ObjectId owner, const QRectF &rect) const {
    CacheScope scope(*d); // the grid is built and searched by one thread at a time
    const Extents window = Extents::fromRect(rect);
    std::vector<ObjectId> candidates;
    d->grid(owner, *this).query(window, candidates);
    QVector<ObjectId> out;
    for (ObjectId id : candidates) {
        // The grid returns what may meet the window; here the whole box must lie inside it. The
        // result is sorted by id, not by draw order.
        if (window.contains(entityExtents(id)))
            out.append(id);
    }
    std::sort(out.begin(), out.end());
    return out;
}

QVector<ObjectId> Document::entitiesCrossing(ObjectId owner, const QRectF &rect) const {
    CacheScope scope(*d); // the grid is built and searched by one thread at a time
    const Extents window = Extents::fromRect(rect);
    std::vector<ObjectId> candidates;
    d->grid(owner, *this).query(window, candidates);
    QVector<ObjectId> out;
    for (ObjectId id : candidates) {
        // A box wholly inside is enough. Only for the others is the geometry itself tested against
        // the rectangle, since a box may reach in where its entity does not.
        if (window.contains(entityExtents(id)) || touchesRect(*entity(id), *this, rect))
            out.append(id);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// ---------------------------------------------------------------- integrity

bool Document::checkIntegrity(QString *problem) const {
    auto fail = [problem](const QString &why) {
        if (problem)
            *problem = why;
        return false;
    };
    if (!layerByName(QStringLiteral("0")))
        return fail(QStringLiteral("layer 0 is missing"));
    const Layer *current = layerByName(currentLayer());
    if (!current)
        return fail(QStringLiteral("the current layer does not exist"));
    if (current->frozen)
        return fail(QStringLiteral("the current layer is frozen"));
    if (!layout(modelSpace()))
        return fail(QStringLiteral("the model layout is missing"));
    if (!dimStyleId(variable(QStringLiteral("DIMSTYLE")).toString()))
        return fail(QStringLiteral("the current dimension style does not exist"));
    for (int k = int(ObjectKind::Layer); k <= int(ObjectKind::DimStyle); ++k) {
        if (k == int(ObjectKind::Entity))
            continue;
        for (auto it = d->names[k].cbegin(); it != d->names[k].cend(); ++it) {
            // Each entry must lead to a live record of its own table that still bears the name.
            // This finds entries left behind by a renaming or removal that did not go through
            // put().
            const Record *r = d->live(it.value());
            if (!r || int(r->kind()) != k || key(DocumentData::recordName(*r)) != it.key())
                return fail(QStringLiteral("name index out of date: %1").arg(it.key()));
        }
    }
    // Which ids their owner's draw order holds, in one pass (a search per entity is quadratic).
    std::vector<char> inOwnOrder(d->objects.size() + 1, 0);
    for (const auto &order : d->orders) {
        for (ObjectId id : order.second) {
            const Record *r = d->any(id);
            if (r && r->owner == order.first)
                inOwnOrder[size_t(id)] = 1;
        }
    }
    for (ObjectId id = 1; id <= ObjectId(d->objects.size()); ++id) {
        const Record *r = d->live(id);
        if (!r || r->kind() != ObjectKind::Entity)
            continue;
        const Entity &e = *recordValue<Entity>(*r);
        if (!layerByName(e.props->layer))
            return fail(QStringLiteral("entity %1 is on a missing layer %2").arg(id).arg(e.props->layer));
        // forEachEntity and the grids go by the draw order, so an entity missing from it would
        // exist but be neither listed nor painted.
        if (!inOwnOrder[size_t(id)])
            return fail(QStringLiteral("entity %1 is not in its owner's draw order").arg(id));
        if (const auto *insert = e.as<InsertGeom>()) {
            if (!blockId(insert->block))
                return fail(QStringLiteral("entity %1 inserts a missing block").arg(id));
        }
    }
    return true;
}

void Document::setDrawingKeep(std::shared_ptr<const DrawingKeep> keep) {
    d->keep = std::move(keep);
}

const DrawingKeep *Document::drawingKeep() const {
    // A bare pointer without a share in the ownership: the document's hold on it ends with the
    // next setDrawingKeep.
    return d->keep.get();
}

QString Document::filePath() const {
    return d->filePath;
}

void Document::setFilePath(const QString &path) {
    d->filePath = path;
}

std::shared_ptr<void> Document::viewCache(const std::function<std::shared_ptr<void>()> &make) const {
    // `make` runs under the lock, so when two threads ask first, one makes the cache and the other
    // gets the same one. It must not call viewCache itself: a std::mutex cannot be locked twice by
    // one thread.
    std::lock_guard<std::mutex> lock(d->viewCacheMutex);
    if (!d->viewCache)
        d->viewCache = make();
    return d->viewCache;
}

} // namespace cad
