#pragma once

// A sequence that only grows and whose elements never move (references stay valid while it grows),
// kept in bulk blocks: the document's object slots, the keeps of a read file.

#include "bulkmemory.h"

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace cad {

template <typename T> class RecordStore {
  public:
    static constexpr std::size_t kPerBlock = kBulkBlockBytes / sizeof(T);
    static_assert(kPerBlock > 0 && alignof(T) <= 64, "a bulk block holds at least one element");

    RecordStore() = default;
    ~RecordStore() { clear(); }
    RecordStore(const RecordStore &) = delete;
    RecordStore &operator=(const RecordStore &) = delete;

    std::size_t size() const { return m_size; }
    T &operator[](std::size_t i) { return m_blocks[i / kPerBlock][i % kPerBlock]; }
    const T &operator[](std::size_t i) const { return m_blocks[i / kPerBlock][i % kPerBlock]; }
    T &back() { return (*this)[m_size - 1]; }

    template <typename... Args> T &emplace_back(Args &&...args) {
        if (m_size == m_blocks.size() * kPerBlock) {
            m_blocks.reserve(m_blocks.size() + 1);
            m_blocks.push_back(static_cast<T *>(allocateBulkBlock(!m_blocks.empty())));
        }
        T *slot = m_blocks.back() + m_size % kPerBlock;
        try {
            new (slot) T(std::forward<Args>(args)...);
        } catch (...) {
            if (m_size % kPerBlock == 0) {
                freeBulkBlock(m_blocks.back());
                m_blocks.pop_back();
            }
            throw;
        }
        ++m_size;
        return *slot;
    }

    void clear() {
        for (std::size_t i = m_size; i > 0; --i)
            (*this)[i - 1].~T();
        for (T *block : m_blocks)
            freeBulkBlock(block);
        m_blocks.clear();
        m_size = 0;
    }

  private:
    std::vector<T *> m_blocks;
    std::size_t m_size = 0;
};

} // namespace cad
