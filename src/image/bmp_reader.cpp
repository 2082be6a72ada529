/*
 * Turns a loaded BMP file into a canonical bitmap document. prepare_loaded_bitmap takes one of
 * three paths. RLE bitmaps are trimmed and expanded. Uncompressed bitmaps already canonical with a
 * 40-byte header are trimmed in place, with bfSize corrected. Every other form is rebuilt by
 * to_canonical into a new bottom-up image with a 40-byte header: convert_direct_colour decodes 16-
 * and 32-bit pixels through channel masks into 24 bits, and convert_indexed_or_rgb copies tables
 * and rows and widens 2-bit pixels. Each result is parsed again and checked, and 8-bit ones are
 * offered to reduce_to_4bit.
 */
#include "image/bmp_reader.h"

#include "core/byte_cursor.h"
#include "image/dib.h"
#include "image/dib_depth.h"
#include "image/rle.h"

#include <algorithm>
#include <bit>

namespace quelix {

namespace {

// One colour channel of a 16- or 32-bit pixel: where it is and how wide.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    // Scales the field to 8 bits. Fields of 8 bits or more keep their top 8 bits. Narrower fields
    // are stretched so that their maximum maps to 255: a 5-bit value of 16 gives 16*255/31 = 131.
    uint8_t value(uint32_t pixel) const {
        const uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
        return static_cast<uint8_t>(v * 255 / ((1u << bits) - 1));
    }
};

std::optional<Channel> channel_from_mask(uint32_t mask) {
    if (mask == 0) return std::nullopt;
    // Shifting out the low zeros leaves the field. For 0x7c00 the shift is 10 and the field is
    // 0x1f, and 0x1f & 0x20 is 0, so it passes with 5 bits; 0x5 & 0x6 is nonzero, so that mask
    // fails.
    const int shift = std::countr_zero(mask);
    const uint32_t field = mask >> shift;
    if ((field & (field + 1)) != 0) return std::nullopt;  // not contiguous
    return Channel{mask, shift, std::popcount(mask)};
}

// Red, green and blue masks: stored ones for bit fields, else the defaults
// (5-5-5 for 16 bits, 8-8-8 for 32).
std::optional<std::array<Channel, 3>> channels(std::span<const uint8_t> file, const DibInfo& info) {
    std::array<uint32_t, 3> masks = info.bit_count == 16 ? std::array<uint32_t, 3>{0x7c00, 0x03e0, 0x001f}
                                                         : std::array<uint32_t, 3>{0xff0000, 0xff00, 0xff};
    if (info.masks != 0)
        for (int i = 0; i < 3; ++i) masks[i] = ByteCursor(file).u32_at(info.masks + 4 * i);
    // Overlapping masks would give one pixel bit to two channels, so such a bitmap is rejected.
    if ((masks[0] & masks[1]) != 0 || (masks[0] & masks[2]) != 0 || (masks[1] & masks[2]) != 0) return std::nullopt;
    std::array<Channel, 3> result;
    for (int i = 0; i < 3; ++i) {
        const std::optional<Channel> c = channel_from_mask(masks[i]);
        if (!c) return std::nullopt;
        result[i] = *c;
    }
    return result;
}

// The source row that becomes output row `row` (both counted in stored order).
ByteCursor source_row(std::span<const uint8_t> file, const DibInfo& info, int32_t row) {
    // Top-down files store the last output row first, so output row 0 (the bottom row) reads
    // stored row height-1.
    const int32_t stored = info.top_down ? info.height - 1 - row : row;
    return ByteCursor(ByteCursor(file).bytes_at(info.bits + static_cast<std::size_t>(stored) * info.stride,
                                                static_cast<std::size_t>(info.stride)));
}

std::vector<uint8_t> convert_direct_colour(std::span<const uint8_t> file, const DibInfo& info, BmpLayout layout) {
    const auto rgb = channels(file, info);
    if (!rgb) return {};
    layout.bit_count = 24;
    layout.colours = 0;
    std::vector<uint8_t> out = make_bmp_image(layout);
    if (out.empty()) return out;
    const std::size_t stride = static_cast<std::size_t>(dib_stride(layout.width, 24));
    const std::size_t bytes_per_pixel = static_cast<std::size_t>(info.bit_count / 8);
    for (int32_t row = 0; row < info.height; ++row) {
        ByteCursor src = source_row(file, info, row);
        // Output rows are written bottom-up in order, each 24-bit pixel as blue, green, red;
        // padding bytes stay zero from make_bmp_image.
        uint8_t* dst = out.data() + kBmpHeadersSize + row * stride;
        for (int32_t x = 0; x < info.width; ++x, dst += 3) {
            // Each pixel takes 2 or 4 bytes of the source row. Bits outside the three masks, such
            // as alpha, are dropped.
            const uint32_t pixel = bytes_per_pixel == 2 ? src.u16() : src.u32();
            dst[0] = (*rgb)[2].value(pixel);
            dst[1] = (*rgb)[1].value(pixel);
            dst[2] = (*rgb)[0].value(pixel);
        }
    }
    return out;
}

// Palette and 24-bit bitmaps: new 40-byte header, 4-byte table entries,
// bottom-up rows, 2-bit pixels widened to 4 bits.
std::vector<uint8_t> convert_indexed_or_rgb(std::span<const uint8_t> file, const DibInfo& info, BmpLayout layout) {
    const bool two_bit = info.bit_count == 2;
    layout.bit_count = two_bit ? 4 : info.bit_count;
    layout.colours = dib_has_palette(info.bit_count) ? info.colours : 0;
    std::vector<uint8_t> out = make_bmp_image(layout);
    if (out.empty()) return out;
    for (int i = 0; i < layout.colours; ++i) {
        const Bgr c = dib_palette_colour(file, info, i);
        uint8_t* e = out.data() + kBmpHeadersSize + 4 * i;
        e[0] = c.b;
        e[1] = c.g;
        e[2] = c.r;
    }
    const std::size_t bits = kBmpHeadersSize + 4 * static_cast<std::size_t>(layout.colours);
    const std::size_t stride = static_cast<std::size_t>(dib_stride(layout.width, layout.bit_count));
    for (int32_t row = 0; row < info.height; ++row) {
        ByteCursor src = source_row(file, info, row);
        uint8_t* dst = out.data() + bits + row * stride;
        if (!two_bit) {
            const std::span<const uint8_t> pixels = src.take(static_cast<std::size_t>(info.row_bytes));
            std::copy(pixels.begin(), pixels.end(), dst);
            continue;
        }
        uint8_t four = 0;
        for (int32_t x = 0; x < info.width; ++x) {
            // Four 2-bit pixels share a source byte, the first in the high bits. Each becomes a
            // nibble, the even pixel taking the high one: source byte 0xE4 holds pixels 3, 2, 1, 0
            // and gives output bytes 0x32 and 0x10.
            if (x % 4 == 0) four = src.u8();
            const uint8_t v = (four >> (6 - 2 * (x % 4))) & 3;
            dst[x / 2] |= (x % 2 == 0) ? static_cast<uint8_t>(v << 4) : v;
        }
    }
    return out;
}

std::vector<uint8_t> to_canonical(std::span<const uint8_t> file, const DibInfo& info) {
    BmpLayout layout;
    layout.width = info.width;
    layout.height = info.height;
    const std::optional<DibInfoHeader> header =
        read_dib_info_header(file.subspan(kBmpFileHeaderSize), kBitmapFileHeaderRule);
    if (header && header->colour_fields) {
        layout.x_pels_per_metre = header->x_pels_per_metre;
        layout.y_pels_per_metre = header->y_pels_per_metre;
    }
    if (info.bit_count == 16 || info.bit_count == 32) return convert_direct_colour(file, info, layout);
    return convert_indexed_or_rgb(file, info, layout);
}

}  // namespace

std::optional<std::vector<uint8_t>> prepare_loaded_bitmap(std::vector<uint8_t> file) {
    const DibInfo info = parse_dib(file);
    if (info.invalid != 0 || file.size() < info.file_size) return std::nullopt;
    const bool compressed = info.compression == kBiRle8 || info.compression == kBiRle4;
    // RLE and plain bitmaps keep the file's storage, cut where they end.
    const auto file_up_to = [&file](std::size_t end) {
        file.resize(end);
        return std::move(file);
    };
    std::vector<uint8_t> image;
    if (compressed) {
        // The codes end at bfSize when it lies past the pixel offset.
        image = file_up_to(info.file_size > info.bits ? info.file_size : file.size());
        DibInfo packed = parse_dib(image);
        // The moved buffer is parsed again before expansion, and a negative result from rle_expand
        // rejects the file.
        if (rle_expand(image, packed) < 0) return std::nullopt;
    } else if (info.canonical() && info.header_size == kBmpInfoHeaderSize) {
        // parse_dib has checked that the rows fit, and the file holds at least bfSize bytes, so
        // this only trims. A bfSize of 1000 with rows ending at 1200 cuts the image at 1200 and
        // rewrites bfSize to 1200.
        const std::size_t end = std::max<std::size_t>(info.file_size, info.pixel_end());
        image = file_up_to(end);
        put_le32(&image[kBmpFileSizeAt], static_cast<uint32_t>(end));
    } else {
        image = to_canonical(file, info);
    }
    DibInfo result = parse_dib(image);
    if (!result.canonical() || !dib_indexes_within_table(image, result)) return std::nullopt;
    if (result.bit_count == 8) reduce_to_4bit(image, result);
    return image;
}

}  // namespace quelix
