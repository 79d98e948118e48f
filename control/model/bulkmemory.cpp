#include "bulkmemory.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace cad {

#if defined(__linux__)

void *allocateBulkBlock() {
    // Twice the size, then the unaligned ends given back: huge pages need an aligned block.
    const std::size_t span = 2 * kBulkBlockBytes;
    void *mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const std::uintptr_t start = std::uintptr_t(mapped);
    const std::uintptr_t aligned = (start + kBulkBlockBytes - 1) & ~(std::uintptr_t(kBulkBlockBytes) - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    const std::uintptr_t end = aligned + kBulkBlockBytes;
    if (start + span > end)
        munmap(reinterpret_cast<void *>(end), start + span - end);
#if defined(MADV_HUGEPAGE)
    madvise(reinterpret_cast<void *>(aligned), kBulkBlockBytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void *>(aligned);
}

void freeBulkBlock(void *block) {
    if (block)
        munmap(block, kBulkBlockBytes);
}

#else

void *allocateBulkBlock() {
    return ::operator new(kBulkBlockBytes);
}

void freeBulkBlock(void *block) {
    ::operator delete(block);
}

#endif

} // namespace cad
