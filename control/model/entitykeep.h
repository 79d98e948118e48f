#pragma once

// How an entity holds what it carries from its file (EntityKeep) in little room: almost every entity
// of a read drawing carries its handle and nothing else, so a reference is one word: the handle's
// number when its text is the plain spelling of one (upper-case hexadecimal without leading zeros, as
// the reader gives it) and it carries nothing else, else a pointer to the whole keep out of line,
// shared between copies (counted, never changed once made).

#include "rawgroups.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace cad {

class EntityKeepRef {
  public:
    EntityKeepRef() = default;
    EntityKeepRef(std::nullptr_t) {}
    // Null when the keep holds nothing.
    EntityKeepRef(EntityKeep keep);
    EntityKeepRef(const EntityKeepRef &o) : m_bits(o.m_bits) {
        if (Rest *r = o.rest())
            r->refs.fetch_add(1, std::memory_order_relaxed);
    }
    EntityKeepRef(EntityKeepRef &&o) noexcept : m_bits(o.m_bits) { o.m_bits = 0; }
    EntityKeepRef &operator=(const EntityKeepRef &o) {
        EntityKeepRef copy(o);
        swap(copy);
        return *this;
    }
    EntityKeepRef &operator=(EntityKeepRef &&o) noexcept {
        EntityKeepRef taken(std::move(o));
        swap(taken);
        return *this;
    }
    ~EntityKeepRef() { release(); }
    void swap(EntityKeepRef &o) noexcept { std::swap(m_bits, o.m_bits); }

    explicit operator bool() const { return m_bits != 0; }
    bool hasHandle() const { return (m_bits & 1) || !keep().handle.empty(); }
    // The handle's text as the file gave it (empty when none).
    std::string handle() const;
    const RawGroups &appData() const { return keep().appData; }
    const RawGroups &xdata() const { return keep().xdata; }
    const std::vector<unsigned long> &parts() const { return keep().parts; }
    const RawGroups &fields() const { return keep().fields; }
    // The whole keep, to change and assign back.
    EntityKeep value() const;
    void reset() {
        release();
        m_bits = 0;
    }

    // The number a handle's text spells when it is the plain spelling of one, else 0.
    static std::uint64_t plainHandle(const std::string &text);

  private:
    struct Rest {
        explicit Rest(EntityKeep k) : keep(std::move(k)) {}
        std::atomic<int> refs{1};
        const EntityKeep keep;
    };
    Rest *rest() const { return (m_bits & 1) ? nullptr : reinterpret_cast<Rest *>(m_bits); }
    const EntityKeep &keep() const {
        const Rest *r = rest();
        return r ? r->keep : empty();
    }
    void release() {
        Rest *r = rest();
        if (r && r->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete r;
    }
    static const EntityKeep &empty();
    // 0: nothing; odd: a plain handle's number shifted left by one; else the Rest.
    std::uintptr_t m_bits = 0;
};
static_assert(sizeof(EntityKeepRef) == 8, "every entity holds a keep reference");

} // namespace cad
