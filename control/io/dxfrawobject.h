#pragma once

// The raw groups of one DXF object (from its "0" group to the next), as dxflib hands them to the
// importer. Used for what dxflib does not read itself (true colours, widths, hatches, attributes,
// layouts, ...). Values keep their bytes; texts are decoded by the caller.

#include "rawgroups.h"

#include <charconv>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace cad {


class RawObject {
public:
    void reset(const std::string &type) {
        m_type = type;
        m_size = 0;
        // The slots are reused from object to object (no allocation per group), but what one huge
        // object needed is not kept for the rest of the file.
        if (m_chunks.size() > kReusedChunks)
            m_chunks.resize(kReusedChunks);
    }
    void append(int code, const std::string &value) {
        if (m_size == m_chunks.size() * kChunk)
            m_chunks.push_back(std::make_unique<RawGroup[]>(kChunk));
        RawGroup &g = slot(m_size);
        g.code = code;
        g.value.assign(value);
        ++m_size;
    }
    // Keeps the groups whose flag is set, in their order (`keep` has one flag per group).
    void keepOnly(const std::vector<char> &keep) {
        size_t to = 0;
        for (size_t i = 0; i < m_size; ++i) {
            if (!keep[i])
                continue;
            if (to != i) {
                slot(to).code = slot(i).code;
                slot(to).value.swap(slot(i).value);
            }
            ++to;
        }
        m_size = to;
    }
    void swap(RawObject &other) {
        m_type.swap(other.m_type);
        m_chunks.swap(other.m_chunks);
        std::swap(m_size, other.m_size);
    }

    const std::string &type() const { return m_type; }
    size_t size() const { return m_size; }
    const RawGroup &at(size_t i) const { return m_chunks[i / kChunk][i % kChunk]; }

    // The nth value with this code, or nullptr.
    const std::string *find(int code, int nth = 0) const {
        for (size_t i = 0; i < m_size; ++i) {
            const RawGroup &g = at(i);
            if (g.code == code && nth-- == 0)
                return &g.value;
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
    // Groups are held in chunks of fixed size: an object of any size grows without copying what it
    // holds, and holds no more than one chunk of spare slots.
    static constexpr size_t kChunk = 256;
    static constexpr size_t kReusedChunks = 16;
    RawGroup &slot(size_t i) { return m_chunks[i / kChunk][i % kChunk]; }

    std::string m_type;
    std::vector<std::unique_ptr<RawGroup[]>> m_chunks;
    size_t m_size = 0;
};

} // namespace cad
