// A PGR file's trailer is outside input: any bytes after any bitmap size
// give a header text of at most 1800 characters, or none.
#include "image/pgr_file.h"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes choose where the bitmap ends.
    const std::size_t bitmap_size = (data[0] | (data[1] << 8)) % (size + 8);
    const std::string header = quelix::split_pgr_header(std::span<const uint8_t>(data + 2, size - 2), bitmap_size);
    if (header.size() > quelix::kPgrLoadedHeaderMax) std::abort();
    return 0;
}
