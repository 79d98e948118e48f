/*
 * Keeps the file's handles and the fresh ones apart while a drawing is written: claim() gives a
 * file handle out once and sets its bit, take() counts upwards past all of them. isDangling()
 * answers from the claims made so far, so whatever is kept has to claim its handle before
 * references to it are checked.
 */
#include "dxfhandles.h"

#include <algorithm>

namespace cad {

unsigned long DxfHandles::parse(const std::string &hex) {
    // Empty, overlong or non-hexadecimal text gives 0, which claim() and isDangling() take as no
    // handle; "1F" gives 1 * 16 + 15 = 31.
    if (hex.empty() || hex.size() > 16)
        return 0;
    unsigned long v = 0;
    for (char c : hex) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return 0;
        v = v * 16 + unsigned(d);
    }
    return v;
}

DxfHandles::DxfHandles(const DrawingKeep *keep) {
    if (!keep || keep->fileHandles.empty())
        return;
    m_file = keep->fileHandles;
    m_highest = m_file.highest();
    m_claimed.assign(m_file.places() / 64 + 1, 0);
}

bool DxfHandles::isUsed(unsigned long handle) const {
    const size_t slot = m_file.placeOf(handle);
    if (slot != HandleSet::kNone)
        return bit(m_claimed, slot);
    return handle >= 0x20 && handle < m_next;
}

unsigned long DxfHandles::take() {
    while (isReserved(m_next))
        ++m_next;
    m_highest = std::max(m_highest, m_next);
    return m_next++;
}

unsigned long DxfHandles::claim(const std::string &hex) {
    return claim(parse(hex));
}

unsigned long DxfHandles::claim(unsigned long v) {
    const size_t slot = v ? m_file.placeOf(v) : HandleSet::kNone;
    if (slot == HandleSet::kNone || bit(m_claimed, slot))
        return 0;
    setBit(m_claimed, slot);
    return v;
}

bool DxfHandles::isDangling(const std::string &hex) const {
    const unsigned long v = parse(hex);
    if (!v)
        return false;
    const size_t slot = m_file.placeOf(v);
    return slot != HandleSet::kNone && !bit(m_claimed, slot);
}

unsigned long DxfHandles::seed() const {
    // With 0x50 the file's highest and m_next at 0x22, the seed is 0x51.
    return std::max(m_next, m_highest + 1);
}

} // namespace cad
