#pragma once

// Inside of Document (not part of the public contract): the object slots indexed by id, the name
// indexes, draw orders, undo steps and caches.

#include "blockexpansion.h"
#include "boxcache.h"
#include "bulkmemory.h"
#include "document.h"
#include "objectrecord.h"
#include "recordstore.h"
#include "spatialgrid.h"

#include <QHash>
#include <QMap>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace cad {

struct ObjectStep {
    ObjectId id;
    Record before, after;
};
// An owner's entities in draw order, by id (four bytes each: ids stay below kMostObjects).
using DrawOrder = QVector<std::uint32_t>;

struct OrderStep {
    ObjectId owner;
    DrawOrder before, after;
};
struct VariableStep {
    QString name;
    QVariant before, after;
    CadColor beforeColor, afterColor; // CECOLOR keeps the full colour
};
using Change = std::variant<ObjectStep, OrderStep, VariableStep>;

struct UndoStep {
    QString name;
    std::vector<Change> changes;
};

// The spatial grid of one owner. Its items are the owner's draw order, one per place (an entity that is
// gone, hidden or without a box has an item without one), so that an edit finds its entity's item and
// an added entity's item comes last, as in the draw order.
struct GridCache {
    SpatialGrid grid;
    // Entities that may paint anywhere (no box, or rays across the view), each with its item's index
    // (a ray with a box is found in the grid as well).
    std::vector<std::pair<int, ObjectId>> unbounded;
    quint64 revision = 0;
    bool built = false;

    // The item of an entity id, -1 when the id is not in this owner's order.
    int itemOf(ObjectId id) const;
    void setItemOf(ObjectId id, int item);
    // Starts the id index over, sized for `items` items among `objects` ids.
    void resetItems(size_t items, size_t objects);

  private:
    // A table by id when the owner holds a fair share of the drawing's ids, a hash when it holds few
    // (a sheet of a dozen entities in a drawing of millions).
    std::vector<int> m_itemById;
    std::unordered_map<ObjectId, int> m_itemByIdSparse;
    bool m_dense = true;
};

// Holds cacheMutex for the lifetime of the guard and counts how deep cache work is nested.
class CacheScope {
  public:
    explicit CacheScope(const DocumentData &d);
    ~CacheScope();
    CacheScope(const CacheScope &) = delete;
    CacheScope &operator=(const CacheScope &) = delete;
    bool outermost() const;

  private:
    std::lock_guard<std::recursive_mutex> m_lock;
    const DocumentData &m_d;
};

// Opens an undo group for the lifetime of the guard.
class GroupGuard {
  public:
    explicit GroupGuard(Document &doc);
    ~GroupGuard();
    GroupGuard(const GroupGuard &) = delete;
    GroupGuard &operator=(const GroupGuard &) = delete;

  private:
    Document &m_doc;
};

class DocumentData {
  public:
    RecordStore<Record> objects; // id - 1 -> slot
    QVector<ObjectId> tables[int(ObjectKind::DimStyle) + 1];
    std::unordered_set<ObjectId> tableMembers; // every id ever listed in `tables` (they stay listed)
    QHash<QString, ObjectId> names[int(ObjectKind::DimStyle) + 1]; // case-folded name -> id
    std::unordered_map<ObjectId, DrawOrder> orders;
    QHash<QString, QVariant> variables;
    CadColor currentColor;
    ObjectId model = kNoObject;

    std::vector<UndoStep> undoStack, redoStack;
    UndoStep openGroup;
    int groupDepth = 0;
    bool undoEnabled = true;

    std::shared_ptr<const DrawingKeep> keep;
    // Entities put with equal properties share one value: a change of many entities at once makes one.
    SharedPropsPool entityProps;
    QString filePath;
    mutable std::mutex viewCacheMutex;
    mutable std::shared_ptr<void> viewCache;

    QMap<int, ChangeObserver> observers;
    int nextObserver = 1;
    quint64 revision = 0;
    quint64 geometryRevision = 1;
    // The entities changed since entityLogStart, each with the geometry revision its change made, so that
    // a grid built at or after that revision catches up on them instead of being built again. Any other
    // change to what the grids hold (draw order, tables, blocks) starts the log over.
    std::vector<std::pair<quint64, ObjectId>> entityLog;
    quint64 entityLogStart = 1;
    bool modified = false;

    // The caches below are filled by const queries, which may come from several threads at once (the
    // render's bands): they are filled under cacheMutex. Once extentsComplete, every live entity's box
    // is known and read without the lock until the next change (changes never overlap queries).
    mutable std::recursive_mutex cacheMutex;
    mutable int cacheDepth = 0; // nesting of cache work on the thread holding cacheMutex
    mutable std::atomic<bool> extentsComplete{false};
    mutable BoxCache boxes;
    struct SummaryEntry {
        BlockSummary summary;
        bool done = false; // false while its walk is under way: a reference to it closes a cycle
    };
    mutable std::unordered_map<ObjectId, SummaryEntry> blockSummaries;
    mutable std::unordered_map<ObjectId, GridCache> grids;

    const Record *live(ObjectId id) const;
    const Record *any(ObjectId id) const;
    template <typename T> const T *get(ObjectId id) const;
    ObjectId allocate();
    static QString recordName(const Record &r);
    QVector<ObjectId> liveTable(ObjectKind kind) const;
    ObjectId lookup(ObjectKind kind, const QString &name) const;
    Status addRecord(ObjectKind kind, Record record, ObjectId *id);

    void put(ObjectId id, Record value, bool recordUndo);
    void setOrder(ObjectId owner, const DrawOrder &order, bool recordUndo);
    void setVariable(const QString &name, const QVariant &value, bool recordUndo);
    void record(Change change);
    void applyChange(const Change &change, bool forward);
    void invalidate(ObjectId id, const Record &before, const Record &after);
    void forgetAllExtents();
    void variableChanged(const QString &name);
    void geometryChanged(); // a change the entity log does not describe
    void notify(const ObjectChange &change);

    Extents cachedExtents(ObjectId id, const Entity &e, const Document &doc) const; // under cacheMutex
    void fillExtents(const Document &doc) const; // under cacheMutex
    bool visible(const Entity &e, ObjectId owner, const Document &doc) const;
    const SpatialGrid &grid(ObjectId owner, const Document &doc) const;
    void buildGrid(GridCache &cache, ObjectId owner, const Document &doc) const;
    bool catchUpGrid(GridCache &cache, ObjectId owner, const Document &doc) const;
    // What an entity is in a grid: its box, and whether it may paint anywhere.
    Extents gridBox(ObjectId id, ObjectId owner, const Document &doc, bool *unbounded) const;
    void summarizeBlocks(ObjectId root, const Document &doc) const;
};

} // namespace cad
