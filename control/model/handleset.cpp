/*
 * Chooses once, when a set is built, between a bitmap and a sorted array, by how densely the
 * handles lie. Lookups then read that form, by bit index or by binary search. A set is not changed
 * afterwards: with() unpacks its handles, adds the new ones and builds another set, so the form is
 * chosen afresh.
 */
#include "handleset.h"

#include <algorithm>

namespace cad {

HandleSet::HandleSet(const unsigned long *handles, std::size_t count) {
    if (count == 0)
        return;
    const unsigned long *end = handles + count;
    const auto [lowest, highest] = std::minmax_element(handles, end);
    m_low = *lowest;
    m_high = *highest;
    // A bitmap costs a bit per handle of the range, a sorted array 64 per handle of the file: the
    // bitmap while the range is at most 32 times the count.
    const unsigned long span = m_high - m_low;
    // Handles 100 and 164 span 64, and 64 / 32 = 2 <= 2 gives the bitmap; 100 and 200 give 3 > 2,
    // the array.
    m_dense = span / 32 <= count;
    if (m_dense) {
        m_bits.assign(span / 64 + 1, 0);
        for (const unsigned long *v = handles; v != end; ++v)
            m_bits[(*v - m_low) / 64] |= std::uint64_t(1) << ((*v - m_low) % 64);
        // Gaps have places too, so places() may exceed the number of handles.
        m_places = span + 1;
    } else {
        m_sorted.assign(handles, end);
        std::sort(m_sorted.begin(), m_sorted.end());
        m_sorted.erase(std::unique(m_sorted.begin(), m_sorted.end()), m_sorted.end());
        m_sorted.shrink_to_fit();
        m_places = m_sorted.size();
    }
}

std::size_t HandleSet::placeOf(unsigned long handle) const {
    if (empty() || handle < m_low || handle > m_high)
        return kNone;
    if (m_dense) {
        const unsigned long i = handle - m_low;
        return (m_bits[i / 64] >> (i % 64)) & 1 ? i : kNone;
    }
    const auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), handle);
    return it == m_sorted.end() || *it != handle ? kNone : std::size_t(it - m_sorted.begin());
}

HandleSet HandleSet::with(const std::vector<unsigned long> &more) const {
    std::vector<unsigned long> all = more;
    if (m_dense) {
        // Clearing the lowest set bit each time visits the handles alone, not all 64 bits.
        for (std::size_t word = 0; word < m_bits.size(); ++word)
            for (std::uint64_t bits = m_bits[word]; bits; bits &= bits - 1)
                all.push_back(m_low + word * 64 + unsigned(__builtin_ctzll(bits)));
    } else {
        all.insert(all.end(), m_sorted.begin(), m_sorted.end());
    }
    return HandleSet(all.data(), all.size());
}

} // namespace cad
