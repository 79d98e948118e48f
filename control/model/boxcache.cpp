/*
 * Remembers bounding boxes by object id so that they need not be worked out again. m_refs holds
 * one word per id: a known flag and a one-based place in m_boxes, where 0 means no place yet.
 * store() makes room as it goes; reserve() makes it beforehand, so that storeReserved() resizes
 * neither vector.
 */
#include "boxcache.h"

namespace cad {

bool BoxCache::worthKeeping(const Entity &e) {
    switch (e.type()) {
    case EntityType::Line:
    case EntityType::Circle:
    case EntityType::Arc:
    case EntityType::Solid:
        return false;
    default:
        return true;
    }
}

bool BoxCache::find(ObjectId id, Extents *box) const {
    if (size_t(id) >= m_refs.size())
        return false;
    const std::uint32_t ref = m_refs[size_t(id)];
    if (!(ref & kKnown))
        return false;
    *box = Extents();
    if (const std::uint32_t at = ref & kPlace; at) {
        const Box &b = m_boxes[at - 1];
        box->minX = b.minX;
        box->minY = b.minY;
        box->maxX = b.maxX;
        box->maxY = b.maxY;
        box->valid = true;
    }
    return true;
}

bool BoxCache::known(ObjectId id) const {
    return size_t(id) < m_refs.size() && (m_refs[size_t(id)] & kKnown);
}

void BoxCache::ensureId(ObjectId id) {
    if (size_t(id) >= m_refs.size())
        m_refs.resize(size_t(id) + 1, 0);
}

// The id must already lie within m_refs, as after ensureId() or reserve().
std::uint32_t BoxCache::place(ObjectId id) {
    std::uint32_t &ref = m_refs[size_t(id)];
    if (!(ref & kPlace)) {
        if (m_boxes.size() >= kPlace)
            return 0; // more boxes than places: this one is found again each time
        m_boxes.push_back({});
        // The size after the push is the one-based place: the first box gets 1 and is read back as
        // m_boxes[0].
        ref = (ref & kKnown) | std::uint32_t(m_boxes.size());
    }
    return ref & kPlace;
}

void BoxCache::store(ObjectId id, const Extents &box) {
    ensureId(id);
    if (box.valid && !place(id))
        return;
    storeReserved(id, box);
}

// Writes just this id's own word and box, without a bounds check.
void BoxCache::storeReserved(ObjectId id, const Extents &box) {
    std::uint32_t &ref = m_refs[size_t(id)];
    if (box.valid) {
        const std::uint32_t at = ref & kPlace;
        if (!at)
            return; // no place could be made for it
        m_boxes[at - 1] = {box.minX, box.minY, box.maxX, box.maxY};
        ref = kKnown | at;
        return;
    }
    ref = kKnown | (ref & kPlace);
}

// The place stays with the id, so a later store() overwrites that box instead of adding one.
void BoxCache::forget(ObjectId id) {
    if (size_t(id) < m_refs.size())
        m_refs[size_t(id)] &= kPlace;
}

void BoxCache::clear() {
    // Give the memory back: a drawing's boxes may take tens of megabytes.
    decltype(m_refs)().swap(m_refs);
    decltype(m_boxes)().swap(m_boxes);
}

void BoxCache::reserve(size_t objects, const std::vector<ObjectId> &ids) {
    // Ids index directly: 10 objects need 11 words for ids 0 to 10.
    if (m_refs.size() < objects + 1)
        m_refs.resize(objects + 1, 0);
    size_t fresh = 0;
    for (ObjectId id : ids)
        fresh += (m_refs[size_t(id)] & kPlace) ? 0 : 1;
    m_boxes.reserve(m_boxes.size() + fresh);
    for (ObjectId id : ids)
        place(id);
}

} // namespace cad
