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
    if (!keep)
        return;
    m_reserved.reserve(keep->fileHandles.size());
    for (const unsigned long v : keep->fileHandles) {
        m_reserved.insert(v);
        m_highest = std::max(m_highest, v);
    }
}

unsigned long DxfHandles::take() {
    while (m_reserved.count(m_next) || m_used.count(m_next))
        ++m_next;
    m_used.insert(m_next);
    m_highest = std::max(m_highest, m_next);
    return m_next++;
}

unsigned long DxfHandles::claim(const std::string &hex) {
    return claim(parse(hex));
}

unsigned long DxfHandles::claim(unsigned long v) {
    if (!v || !m_reserved.count(v) || m_used.count(v))
        return 0;
    m_used.insert(v);
    return v;
}

bool DxfHandles::isDangling(const std::string &hex) const {
    const unsigned long v = parse(hex);
    return v && m_reserved.count(v) && !m_used.count(v);
}

unsigned long DxfHandles::seed() const {
    return std::max(m_next, m_highest + 1);
}

} // namespace cad
