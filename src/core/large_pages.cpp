/*
 * Rounds a buffer inward to whole 2 MiB pages and asks the kernel to back those pages with huge
 * pages.
 */
#include "core/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace quelix {

void advise_large_pages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t size) {
#ifdef MADV_HUGEPAGE
    const auto first = reinterpret_cast<uintptr_t>(data);
    // Start rounds up and end rounds down, so partial pages at either edge are skipped. For
    // example, first 0x1000 and size 4 MiB give start 0x200000 and end 0x400000, which is one
    // page.
    const uintptr_t start = (first + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (first + size) & ~(kLargePage - 1);
    if (start < end) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
}

}  // namespace quelix
