// Bitmap files are outside input: parse, expand RLE, reduce and re-encode any
// bytes without reading or writing out of bounds.
#include "image/dib.h"
#include "image/dib_depth.h"
#include "image/rle.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(data, data + size);
    quelix::DibInfo info = quelix::parse_dib(image);
    if (info.invalid != 0) return 0;
    if (info.compression == quelix::kBiRle8 || info.compression == quelix::kBiRle4) {
        if (quelix::rle_expand(image, info) < 0) return 0;
    }
    if (info.bit_count == 8) quelix::reduce_to_4bit(image, info);
    (void)quelix::rle_compress(image, info);
    std::vector<uint8_t> copy = image;
    (void)quelix::expand_to_8bit(copy);
    return 0;
}
