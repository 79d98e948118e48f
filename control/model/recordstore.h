#pragma once

// A sequence that only grows and whose elements never move (references stay valid while it grows),
// kept in blocks: the document's object slots, the keeps of a read file. The first block is small (a
// small drawing stays small); the others are bulk blocks.

#include "bulkmemory.h"

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace cad {

template <typename T> class RecordStore {
  public:
    static constexpr std::size_t kPerBlock = kBulkBlockBytes / sizeof(T);
    static constexpr std::size_t kInFirst = kPerBlock / 8 > 0 ? kPerBlock / 8 : 1;
    static_assert(kPerBlock > 0 && alignof(T) <= 16, "a bulk block holds at least one element");

    RecordStore() = default;
    ~RecordStore() { clear(); }
    RecordStore(const RecordStore &) = delete;
    RecordStore &operator=(const RecordStore &) = delete;

    std::size_t size() const { return m_size; }
    T &operator[](std::size_t i) { return *slot(i); }
    const T &operator[](std::size_t i) const { return *const_cast<RecordStore *>(this)->slot(i); }

    template <typename... Args> T &emplace_back(Args &&...args) {
        const bool blockFull = m_size == capacity();
        if (blockFull) {
            m_blocks.reserve(m_blocks.size() + 1);
            m_blocks.push_back(m_blocks.empty() ? static_cast<T *>(::operator new(sizeof(T) * kInFirst))
                                                : static_cast<T *>(allocateBulkBlock()));
        }
        T *at = slot(m_size);
        try {
            new (at) T(std::forward<Args>(args)...);
        } catch (...) {
            if (blockFull)
                freeBlock(m_blocks.size() - 1);
            throw;
        }
        ++m_size;
        return *at;
    }

    void clear() {
        for (std::size_t i = m_size; i > 0; --i)
            slot(i - 1)->~T();
        while (!m_blocks.empty())
            freeBlock(m_blocks.size() - 1);
        m_size = 0;
    }

  private:
    std::size_t capacity() const {
        return m_blocks.empty() ? 0 : kInFirst + (m_blocks.size() - 1) * kPerBlock;
    }
    T *slot(std::size_t i) {
        if (i < kInFirst)
            return m_blocks[0] + i;
        i -= kInFirst;
        return m_blocks[1 + i / kPerBlock] + i % kPerBlock;
    }
    void freeBlock(std::size_t b) {
        if (b == 0)
            ::operator delete(m_blocks[0]);
        else
            freeBulkBlock(m_blocks[b]);
        m_blocks.erase(m_blocks.begin() + std::ptrdiff_t(b));
    }

    std::vector<T *> m_blocks;
    std::size_t m_size = 0;
};

} // namespace cad
