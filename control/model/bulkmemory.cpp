/*
 * Rounds requests up to whole blocks and takes them from the system: on Linux by mapping one block
 * too many and trimming to an aligned run, elsewhere from operator new. The single-block pair goes
 * through the general pair, so both follow the same rules.
 */
#include "bulkmemory.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace cad {

namespace {
std::size_t wholeBlocks(std::size_t bytes) {
    return (bytes + kBulkBlockBytes - 1) / kBulkBlockBytes * kBulkBlockBytes;
}
} // namespace

#if defined(__linux__)

void *allocateBulk(std::size_t bytes) {
    // One block more than needed, then the unaligned ends given back: huge pages need aligned memory.
    const std::size_t size = wholeBlocks(bytes);
    const std::size_t span = size + kBulkBlockBytes;
    void *mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const std::uintptr_t start = std::uintptr_t(mapped);
    const std::uintptr_t aligned = (start + kBulkBlockBytes - 1) & ~(std::uintptr_t(kBulkBlockBytes) - 1);
    // munmap refuses a length of zero, so a mapping that already starts on a block boundary has
    // nothing cut off in front.
    if (aligned > start)
        munmap(mapped, aligned - start);
    const std::uintptr_t end = aligned + size;
    if (start + span > end)
        munmap(reinterpret_cast<void *>(end), start + span - end);
#if defined(MADV_HUGEPAGE)
    madvise(reinterpret_cast<void *>(aligned), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void *>(aligned);
}

// On Linux `bytes` must round to as many blocks as were allocated, or the mapping is freed in part
// or past its end.
void freeBulk(void *memory, std::size_t bytes) {
    if (memory)
        munmap(memory, wholeBlocks(bytes));
}

#else

void *allocateBulk(std::size_t bytes) {
    return ::operator new(bytes);
}

void freeBulk(void *memory, std::size_t) {
    ::operator delete(memory);
}

#endif

void *allocateBulkBlock() {
    return allocateBulk(kBulkBlockBytes);
}

void freeBulkBlock(void *block) {
    freeBulk(block, kBulkBlockBytes);
}

} // namespace cad
