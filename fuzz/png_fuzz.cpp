// PNG files are outside input: decode any bytes cleanly, and write back what
// decodes.
#include "image/png_codec.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    if (quelix::png_to_bmp(bytes) == 0) (void)quelix::bmp_to_png(bytes, bytes);
    return 0;
}
