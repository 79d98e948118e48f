#pragma once

// The boxes of a drawing's entities by id, kept for the kinds whose box takes work to find (texts,
// polylines, references, hatches, ...). Lines, circles, arcs and solids keep none: their box comes from
// their own few numbers sooner than a cache line of boxes would, and a large drawing is mostly them. A
// drawing of millions holds four bytes an id here and a box only where one is worth keeping.

#include "bulkmemory.h"
#include "entity.h"
#include "extents.h"

#include <cstdint>
#include <vector>

namespace cad {

class BoxCache {
  public:
    // False for the kinds whose box is found when asked (computeExtents of them needs no document).
    static bool worthKeeping(const Entity &e);

    // The box kept for `id`, when it is known (an invalid one for an entity without a box).
    bool find(ObjectId id, Extents *box) const;
    bool known(ObjectId id) const;
    void store(ObjectId id, const Extents &box);
    void forget(ObjectId id);
    void clear();

    // Room for ids up to `objects` and a place for the box of each of `ids`, after which storeReserved()
    // of distinct ids among them may run on several threads at once.
    void reserve(size_t objects, const std::vector<ObjectId> &ids);
    void storeReserved(ObjectId id, const Extents &box);

  private:
    struct Box {
        double minX, minY, maxX, maxY;
    };
    // By id: kKnown when the box is known; the rest, when not 0, is the place of its box plus one (an
    // entity whose box was found empty keeps its place for the next box).
    static constexpr std::uint32_t kKnown = 0x80000000u;
    static constexpr std::uint32_t kPlace = kKnown - 1;
    void ensureId(ObjectId id);
    std::uint32_t place(ObjectId id); // a place for its box, made when it has none

    std::vector<std::uint32_t, BulkAllocator<std::uint32_t>> m_refs;
    std::vector<Box, BulkAllocator<Box>> m_boxes;
};

} // namespace cad
