#pragma once

// How an entity holds what it carries from its file (EntityKeep) in little room: almost every entity
// of a read drawing carries its handle and nothing else, so the handle is held as a number when its text
// is the plain spelling of one (upper-case hexadecimal without leading zeros, as the reader gives it),
// and only the rest (application data, extended data, the handles of its parts, a handle spelled any
// other way) is held out of line, shared between copies.

#include "rawgroups.h"

#include <cstdint>
#include <memory>
#include <string>

namespace cad {

class EntityKeepRef {
  public:
    EntityKeepRef() = default;
    EntityKeepRef(std::nullptr_t) {}
    // Null when the keep holds nothing.
    EntityKeepRef(EntityKeep keep);
    // `rest` as it is (shared), beside a plain handle's number (0: none); for keeps stored elsewhere.
    EntityKeepRef(std::uint64_t handle, std::shared_ptr<const EntityKeep> rest);

    explicit operator bool() const { return m_handle != 0 || m_rest; }
    bool hasHandle() const { return m_handle != 0 || (m_rest && !m_rest->handle.empty()); }
    // The handle's text as the file gave it (empty when none).
    std::string handle() const;
    const RawGroups &appData() const { return m_rest ? m_rest->appData : empty().appData; }
    const RawGroups &xdata() const { return m_rest ? m_rest->xdata : empty().xdata; }
    const std::vector<unsigned long> &parts() const { return m_rest ? m_rest->parts : empty().parts; }
    // The whole keep, to change and assign back.
    EntityKeep value() const;
    void reset() {
        m_handle = 0;
        m_rest.reset();
    }

    // The number a handle's text spells when it is the plain spelling of one, else 0.
    static std::uint64_t plainHandle(const std::string &text);

  private:
    static const EntityKeep &empty();
    std::uint64_t m_handle = 0;
    std::shared_ptr<const EntityKeep> m_rest; // null when the handle says everything
};

} // namespace cad
