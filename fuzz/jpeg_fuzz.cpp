// JPEG files are outside input: decode any bytes cleanly (the program never
// exits on a library error), and encode back what decodes.
#include "image/jpeg_codec.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    if (quelix::jpeg_to_bmp(bytes) == 0) (void)quelix::bmp_to_jpeg(bytes, 75);
    return 0;
}
