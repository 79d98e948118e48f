#pragma once

// The handles of a file being written. Kept records and entities that came from the drawing's file
// keep their handles, so that the kept objects that refer to them still do; new handles never take one
// the file used. A reference to a handle the file had but the saved drawing no longer holds (an
// erased entity, a dropped object) is dangling and left out.

#include "rawgroups.h"

#include <string>
#include <unordered_set>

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

    bool isReserved(unsigned long handle) const { return m_reserved.count(handle) != 0; }
    bool isUsed(unsigned long handle) const { return m_used.count(handle) != 0; }

    static unsigned long parse(const std::string &hex);

  private:
    std::unordered_set<unsigned long> m_reserved; // every handle of the file
    std::unordered_set<unsigned long> m_used;
    unsigned long m_next = 0x20;
    unsigned long m_highest = 0;
};

} // namespace cad
