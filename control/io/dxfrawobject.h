#pragma once

// The raw groups of one DXF object (from its "0" group to the next), as dxflib hands them to the
// importer. Used for what dxflib does not read itself (true colours, widths, hatches, attributes,
// layouts, ...). Values keep their bytes; texts are decoded by the caller.

#include "rawgroups.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <vector>

namespace cad {


class RawObject {
public:
    void reset(const std::string &type) {
        m_type = type;
        m_size = 0;
    }
    void append(int code, const std::string &value) {
        if (m_size == m_groups.size())
            m_groups.emplace_back();
        m_groups[m_size].code = code;
        m_groups[m_size].value.assign(value);
        ++m_size;
    }
    void swap(RawObject &other) {
        m_type.swap(other.m_type);
        m_groups.swap(other.m_groups);
        std::swap(m_size, other.m_size);
    }

    const std::string &type() const { return m_type; }
    size_t size() const { return m_size; }
    const RawGroup &at(size_t i) const { return m_groups[i]; }

    // The nth value with this code, or nullptr.
    const std::string *find(int code, int nth = 0) const {
        for (size_t i = 0; i < m_size; ++i) {
            if (m_groups[i].code == code && nth-- == 0)
                return &m_groups[i].value;
        }
        return nullptr;
    }
    bool has(int code) const { return find(code) != nullptr; }
    double real(int code, double fallback = 0) const {
        const std::string *v = find(code);
        return v ? toReal(*v, fallback) : fallback;
    }
    long integer(int code, long fallback = 0) const {
        const std::string *v = find(code);
        return v ? toInteger(*v, fallback) : fallback;
    }
    std::string text(int code) const {
        const std::string *v = find(code);
        return v ? *v : std::string();
    }

    // Locale-independent number parsing ("1.5" whatever the process locale says).
    static double toReal(const std::string &s, double fallback = 0) {
        const char *b = s.data(), *e = b + s.size();
        while (b < e && (*b == ' ' || *b == '\t' || *b == '+'))
            ++b;
        double v = 0;
        const auto r = std::from_chars(b, e, v);
        return r.ec == std::errc() ? v : fallback;
    }
    static long toInteger(const std::string &s, long fallback = 0) {
        const char *b = s.data(), *e = b + s.size();
        while (b < e && (*b == ' ' || *b == '\t' || *b == '+'))
            ++b;
        long v = 0;
        const auto r = std::from_chars(b, e, v);
        return r.ec == std::errc() ? v : fallback;
    }

private:
    std::string m_type;
    std::vector<RawGroup> m_groups;
    size_t m_size = 0;
};

} // namespace cad
