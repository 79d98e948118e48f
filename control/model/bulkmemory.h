#pragma once

// Memory for the stores that grow to many megabytes while a drawing loads (object slots, kept file
// data): taken in blocks of kBulkBlockBytes straight from the system, and from the second block of a
// store on backed by huge pages where the system offers them. Touching fresh memory page by page is
// what a large load spends much of its time on (each first touch of a page is a fault, and on a
// virtual machine an expensive one); a huge page takes one fault for 512 pages. A small drawing's
// single block is still filled page by page, so it costs no more memory than it uses.

#include <cstddef>

namespace cad {

constexpr std::size_t kBulkBlockBytes = std::size_t(2) << 20;

// A block of kBulkBlockBytes, aligned to its size; `huge` asks for huge pages. Throws std::bad_alloc.
void *allocateBulkBlock(bool huge);
void freeBulkBlock(void *block);

} // namespace cad
