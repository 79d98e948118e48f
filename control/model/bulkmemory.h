#pragma once

// Memory for the stores that grow to many megabytes while a drawing loads (object slots, kept file
// data): taken in blocks of kBulkBlockBytes straight from the system, backed by huge pages where the
// system offers them. Touching fresh memory page by page is what a large load spends much of its time
// on (each first touch of a page is a fault, and on a virtual machine an expensive one); a huge page
// takes one fault for 512 pages.

#include <cstddef>
#include <new>

namespace cad {

constexpr std::size_t kBulkBlockBytes = std::size_t(2) << 20;

// A block of kBulkBlockBytes, aligned to its size. Throws std::bad_alloc.
void *allocateBulkBlock();
void freeBulkBlock(void *block);

// Any size from the same source, rounded up to whole blocks: for single large arrays.
void *allocateBulk(std::size_t bytes);
void freeBulk(void *memory, std::size_t bytes);

// Arrays from this size on are worth taking from allocateBulk.
constexpr std::size_t kBulkArrayBytes = std::size_t(1) << 20;

// An allocator for standard containers that may grow to megabytes (a cache with an entry per object):
// arrays of kBulkArrayBytes or more come from allocateBulk, smaller ones from the heap.
template <typename T> struct BulkAllocator {
    using value_type = T;
    BulkAllocator() = default;
    template <typename U> BulkAllocator(const BulkAllocator<U> &) {}

    T *allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        return static_cast<T *>(bytes >= kBulkArrayBytes ? allocateBulk(bytes) : ::operator new(bytes));
    }
    void deallocate(T *p, std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= kBulkArrayBytes)
            freeBulk(p, bytes);
        else
            ::operator delete(p);
    }
    template <typename U> bool operator==(const BulkAllocator<U> &) const { return true; }
    template <typename U> bool operator!=(const BulkAllocator<U> &) const { return false; }
};

} // namespace cad
