#include "dxfhandles.h"

#include <algorithm>

namespace cad {

unsigned long DxfHandles::parse(const std::string &hex) {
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
    const std::vector<unsigned long> &handles = keep->fileHandles;
    const auto [lowest, highest] = std::minmax_element(handles.begin(), handles.end());
    m_low = *lowest;
    m_highest = *highest;
    // A bitmap costs a bit per handle of the range, a sorted array 64 per handle of the file: the
    // bitmap while the range is at most 32 times the count (a file numbered by a writer), the array
    // for handles scattered far apart.
    const unsigned long span = m_highest - m_low;
    m_dense = span / 32 <= handles.size();
    if (m_dense) {
        m_reservedBits.assign(span / 64 + 1, 0);
        for (const unsigned long v : handles)
            setBit(m_reservedBits, v - m_low);
        m_claimed.assign(m_reservedBits.size(), 0);
    } else {
        m_sorted = handles;
        std::sort(m_sorted.begin(), m_sorted.end());
        m_sorted.erase(std::unique(m_sorted.begin(), m_sorted.end()), m_sorted.end());
        m_sorted.shrink_to_fit();
        m_claimed.assign(m_sorted.size() / 64 + 1, 0);
    }
}

size_t DxfHandles::slotOf(unsigned long handle) const {
    if (m_dense) {
        if (m_reservedBits.empty() || handle < m_low || handle > m_highest || !bit(m_reservedBits, handle - m_low))
            return kNoSlot;
        return handle - m_low;
    }
    const auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), handle);
    return it == m_sorted.end() || *it != handle ? kNoSlot : size_t(it - m_sorted.begin());
}

bool DxfHandles::isUsed(unsigned long handle) const {
    const size_t slot = slotOf(handle);
    if (slot != kNoSlot)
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
    const size_t slot = v ? slotOf(v) : kNoSlot;
    if (slot == kNoSlot || bit(m_claimed, slot))
        return 0;
    setBit(m_claimed, slot);
    return v;
}

bool DxfHandles::isDangling(const std::string &hex) const {
    const unsigned long v = parse(hex);
    if (!v)
        return false;
    const size_t slot = slotOf(v);
    return slot != kNoSlot && !bit(m_claimed, slot);
}

unsigned long DxfHandles::seed() const {
    return std::max(m_next, m_highest + 1);
}

} // namespace cad
