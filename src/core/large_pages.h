// Asking for large memory pages where the system has them.
#pragma once

#include <cstddef>

namespace quelix {

// Fresh memory faults in page by page as it is first written; a buffer of
// several megabytes in 2 MiB pages takes a few faults instead of thousands.
// Asks for large pages on the whole 2 MiB pages inside [data, data + size);
// does nothing where the system cannot.
void advise_large_pages(void* data, std::size_t size);

// The size of a large page, for buffers allocated to fill whole ones.
inline constexpr std::size_t kLargePage = std::size_t{2} << 20;

}  // namespace quelix
