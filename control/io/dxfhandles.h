#pragma once

// The handles of a file being written. Kept records and entities that came from the drawing's file
// keep their handles, so that the kept objects that refer to them still do; new handles never take one
// the file used. A reference to a handle the file had but the saved drawing no longer holds (an
// erased entity, a dropped object) is dangling and left out.
//
// A drawing of millions of entities has millions of file handles, so the tables are dense: the file's
// handles as the drawing holds them (HandleSet) and one bit per file handle for "claimed". Fresh
// handles are taken upwards from 0x20, skipping the file's, so every handle below the next fresh one
// that is not the file's was taken: that needs no table at all.

#include "rawgroups.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cad {

class DxfHandles {
  public:
    explicit DxfHandles(const DrawingKeep *keep);

    // A fresh handle.
    unsigned long take();
    // The kept handle (hexadecimal) when the file had it and nothing took it yet, else 0.
    unsigned long claim(const std::string &hex);
    unsigned long claim(unsigned long handle);
    // claim(), or a fresh handle when the kept one cannot be had.
    unsigned long claimOrTake(const std::string &hex) {
        const unsigned long h = claim(hex);
        return h ? h : take();
    }
    // True when the handle was the file's and nothing in the saved drawing holds it.
    bool isDangling(const std::string &hex) const;
    // The next handle after every one used or reserved ($HANDSEED).
    unsigned long seed() const;

    bool isReserved(unsigned long handle) const { return m_file.contains(handle); }
    bool isUsed(unsigned long handle) const;

    static unsigned long parse(const std::string &hex);

  private:
    static bool bit(const std::vector<uint64_t> &bits, size_t i) { return (bits[i / 64] >> (i % 64)) & 1; }
    static void setBit(std::vector<uint64_t> &bits, size_t i) { bits[i / 64] |= uint64_t(1) << (i % 64); }

    HandleSet m_file;                // the file's handles
    std::vector<uint64_t> m_claimed; // by the file handle's place
    unsigned long m_next = 0x20;     // every free handle in [0x20, m_next) is taken
    unsigned long m_highest = 0;
};

} // namespace cad
