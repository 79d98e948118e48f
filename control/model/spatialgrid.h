#pragma once

// A uniform grid over the boxes of one owner's entities, for picking and window queries. Built in one
// pass; entities whose box covers many cells go to a list that every query checks. An item may be
// changed or added afterwards without a new build: it joins a list of moved items that every query
// checks too (its old cells keep naming it, and the box test drops it there), until so many have moved
// that a build is cheaper. An item with no box (valid false) is never found.

#include "entity.h"
#include "extents.h"

#include <vector>

namespace cad {

class SpatialGrid {
  public:
    void build(std::vector<std::pair<ObjectId, Extents>> items);
    // Ids whose boxes intersect `box`, each once, in no particular order.
    void query(const Extents &box, std::vector<ObjectId> &out) const;
    // The same as positions in the list the grid was built from, ascending (appended to `out`).
    void queryIndexes(const Extents &box, std::vector<int> &out) const;
    ObjectId idAt(int index) const { return m_items[size_t(index)].first; }
    bool isEmpty() const { return m_items.empty(); }
    const Extents &bounds() const { return m_bounds; } // of every item now
    int size() const { return int(m_items.size()); }

    // The item at `index` now has `box` (invalid: it is gone).
    void update(int index, const Extents &box);
    // A new item after every other one; its index.
    int append(ObjectId id, const Extents &box);
    // True once moved items cost the queries more than a new build would.
    bool wantsBuild() const;

  private:
    template <typename Found> void visit(const Extents &box, Found found) const;

    Extents m_bounds;     // of every item now
    Extents m_cellBounds; // what the cells cover: the bounds at the build
    int m_nx = 0, m_ny = 0;
    double m_cellW = 1, m_cellH = 1;
    std::vector<std::pair<ObjectId, Extents>> m_items;
    std::vector<int> m_cellStart; // CSR: cell -> range in m_cellItems
    std::vector<int> m_cellItems; // indexes into m_items
    std::vector<int> m_large;     // indexes into m_items
    std::vector<int> m_moved;     // indexes into m_items changed or added since the build
    mutable std::vector<unsigned> m_seen;
    mutable unsigned m_stamp = 0;
};

} // namespace cad
