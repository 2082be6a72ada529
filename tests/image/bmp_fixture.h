// Small bitmaps built in memory for the image tests.
#pragma once

#include "core/byte_order.h"
#include "image/dib.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace quelix::test {

// A canonical bottom-up bitmap; pixel(x, y) gives the colour index (or, at
// 24 bits, 0xRRGGBB) of the pixel x from the left, y from the top.
inline std::vector<uint8_t> make_bitmap(int32_t width, int32_t height, int bits, int32_t colours,
                                        const std::function<uint32_t(int32_t, int32_t)>& pixel) {
    std::vector<uint8_t> image = make_bmp_image({width, height, bits, colours, 0, 0});
    const DibInfo info = parse_dib(image);
    for (int32_t i = 0; i < colours; ++i) {
        uint8_t* e = image.data() + info.palette + 4 * i;
        e[0] = static_cast<uint8_t>(i * 7);   // blue
        e[1] = static_cast<uint8_t>(i * 13);  // green
        e[2] = static_cast<uint8_t>(255 - i); // red
    }
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = image.data() + info.bits + static_cast<std::size_t>(height - 1 - y) * info.stride;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = pixel(x, y);
            if (bits == 24) {
                row[3 * x] = static_cast<uint8_t>(v);
                row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
                row[3 * x + 2] = static_cast<uint8_t>(v >> 16);
            } else {
                const int per_byte = 8 / bits;
                const int shift = (per_byte - 1 - x % per_byte) * bits;
                row[x / per_byte] |= static_cast<uint8_t>(v << shift);
            }
        }
    }
    return image;
}

// Pixel x, y (from the top) of a canonical bitmap: index, or 0xRRGGBB at 24 bits.
inline uint32_t pixel_at(const std::vector<uint8_t>& image, int32_t x, int32_t y) {
    const DibInfo info = parse_dib(image);
    const uint8_t* row = image.data() + info.bits + static_cast<std::size_t>(info.height - 1 - y) * info.stride;
    if (info.bit_count == 24) return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    const int per_byte = 8 / info.bit_count;
    const int shift = (per_byte - 1 - x % per_byte) * info.bit_count;
    return (row[x / per_byte] >> shift) & ((1u << info.bit_count) - 1);
}

}  // namespace quelix::test
