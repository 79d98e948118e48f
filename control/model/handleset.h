#pragma once

// The handles a drawing file defined, as numbers. A drawing of millions of objects has millions of
// them, kept for as long as the drawing is open (a save keeps them and takes no other), so they are
// held compactly: a bitmap over their range while they lie close together (as writers number them),
// else a sorted array (as a hostile file may number them far apart).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cad {

class HandleSet {
  public:
    static constexpr std::size_t kNone = std::size_t(-1);

    HandleSet() = default;
    HandleSet(const unsigned long *handles, std::size_t count); // in any order, repeats allowed

    bool empty() const { return m_places == 0; }
    unsigned long lowest() const { return m_low; }
    unsigned long highest() const { return m_high; } // 0 when empty
    // Each handle of the set has a place in [0, places()); kNone for a handle not in it.
    std::size_t placeOf(unsigned long handle) const;
    std::size_t places() const { return m_places; }
    bool contains(unsigned long handle) const { return placeOf(handle) != kNone; }

    // This set and `more`.
    HandleSet with(const std::vector<unsigned long> &more) const;

  private:
    bool m_dense = true;
    unsigned long m_low = 0, m_high = 0;
    std::size_t m_places = 0;
    std::vector<std::uint64_t> m_bits;   // dense: bit (handle - m_low)
    std::vector<unsigned long> m_sorted; // sparse: distinct, ascending
};

} // namespace cad
