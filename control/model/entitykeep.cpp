#include "entitykeep.h"

namespace cad {

namespace {

std::string hexText(std::uint64_t value) {
    char digits[16];
    int n = 0;
    do {
        digits[n++] = "0123456789ABCDEF"[value & 15];
        value >>= 4;
    } while (value);
    std::string text;
    text.reserve(size_t(n));
    while (n > 0)
        text += digits[--n];
    return text;
}

} // namespace

std::uint64_t EntityKeepRef::plainHandle(const std::string &text) {
    if (text.empty() || text.size() > 16 || text[0] == '0')
        return 0;
    std::uint64_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return 0;
        value = value * 16 + std::uint64_t(digit);
    }
    return value;
}

EntityKeepRef::EntityKeepRef(EntityKeep keep) {
    m_handle = plainHandle(keep.handle);
    if (m_handle)
        keep.handle.clear();
    if (!keep.isEmpty())
        m_rest = std::make_shared<const EntityKeep>(std::move(keep));
}

EntityKeepRef::EntityKeepRef(std::uint64_t handle, std::shared_ptr<const EntityKeep> rest)
    : m_handle(handle), m_rest(rest && !rest->isEmpty() ? std::move(rest) : nullptr) {}

std::string EntityKeepRef::handle() const {
    if (m_handle)
        return hexText(m_handle);
    return m_rest ? m_rest->handle : std::string();
}

EntityKeep EntityKeepRef::value() const {
    EntityKeep keep = m_rest ? *m_rest : EntityKeep();
    if (m_handle)
        keep.handle = hexText(m_handle);
    return keep;
}

const EntityKeep &EntityKeepRef::empty() {
    static const EntityKeep none;
    return none;
}

} // namespace cad
