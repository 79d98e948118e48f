#pragma once

// Memory for the stores that grow to many megabytes while a drawing loads (object slots, kept file
// data): taken in blocks of kBulkBlockBytes straight from the system, backed by huge pages where the
// system offers them. Touching fresh memory page by page is what a large load spends much of its time
// on (each first touch of a page is a fault, and on a virtual machine an expensive one); a huge page
// takes one fault for 512 pages.

#include <cstddef>

namespace cad {

constexpr std::size_t kBulkBlockBytes = std::size_t(2) << 20;

// A block of kBulkBlockBytes, aligned to its size. Throws std::bad_alloc.
void *allocateBulkBlock();
void freeBulkBlock(void *block);

} // namespace cad
