// Bitmap files are outside input: load (canonicalise, expand RLE, reduce),
// and run the toolkit on any bytes without reading or writing out of bounds.
#include "image/bmp_reader.h"
#include "image/dib.h"
#include "image/dib_depth.h"
#include "image/rle.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(data, data + size);
    quelix::DibInfo info = quelix::parse_dib(image);
    if (info.invalid != 0) return 0;
    if (info.compression == quelix::kBiRle8 || info.compression == quelix::kBiRle4) {
        std::vector<uint8_t> packed = image;
        (void)quelix::rle_expand(packed, info);
    }
    std::optional<std::vector<uint8_t>> loaded = quelix::prepare_loaded_bitmap(image);
    if (!loaded) return 0;
    info = quelix::parse_dib(*loaded);
    (void)quelix::rle_compress(*loaded, info);
    (void)quelix::expand_to_8bit(*loaded);
    return 0;
}
