/*
 * Supplies an in-memory BMP file to libjpeg as an input source. jinit_read_bmp only allocates and
 * zeroes the source in the compressor's image pool. start_input_bmp must run next: it parses the
 * headers and builds a 256-entry RGB map for 8-bit bitmaps. It also locates and bounds-checks the
 * pixel rows and sets the compressor's size and RGB input. get_pixel_rows_bmp then converts one
 * stored row per call into buffer[0], walking the stored rows from last to first.
 */
#include "image/jpeg_bmp_source.h"

#include "core/byte_cursor.h"
#include "image/dib.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

namespace quelix {

namespace {

constexpr int kMapSize = 256;
constexpr int kDensityDotsPerCm = 2;
constexpr int32_t kCmPerMetre = 100;

struct SourceHeader {
    int32_t width = 0;
    int32_t height = 0;
    int bit_count = 0;
    int32_t x_ppm = 0;
    int32_t y_ppm = 0;
    int32_t colours_used = 0;
    std::size_t map_entry = 0;  // bytes per colour map entry, 0 without a map
};

std::span<const uint8_t> input_of(const BmpSource& s) { return {s.input, s.input_size}; }

bool read_header(const DibInfoHeader& info, SourceHeader& h) {
    h.width = info.width;
    h.height = info.height;
    h.bit_count = info.bit_count;
    // The longer headers begin as the 40-byte one.
    h.x_ppm = info.x_pels_per_metre;
    h.y_ppm = info.y_pels_per_metre;
    h.colours_used = static_cast<int32_t>(info.colours_used);
    // Core headers store 3-byte map entries and info headers 4, the reserved fourth byte being
    // skipped; 24-bit bitmaps have no map, and only 8 and 24 bits are taken.
    h.map_entry = info.core ? kCoreColourEntrySize : kInfoColourEntrySize;
    if (h.bit_count == 24) h.map_entry = 0;
    return h.bit_count == 8 || h.bit_count == 24;
}

int start_input_bmp(j_compress_ptr cinfo, BmpSource* s) {
    const ByteCursor file(input_of(*s));
    const std::optional<DibInfoHeader> info =
        read_dib_info_header(file.bytes_from(kBmpFileHeaderSize), kJpegSourceHeaderRule);
    SourceHeader h;
    if (!info || !read_header(*info, h)) return 1;
    // Negative heights, which mark top-down rows, are refused here as well.
    if (h.width < 1 || h.height < 1 || int64_t{h.width} * h.height > kMaxBitmapPixels) return 1;
    // Both densities must be positive. Pixels per metre become dots per cm, so 11811 gives 118,
    // capped at 0xffff.
    if (h.x_ppm > 0 && h.y_ppm > 0) {
        cinfo->density_unit = kDensityDotsPerCm;
        cinfo->X_density = static_cast<UINT16>(std::min<int32_t>(h.x_ppm / kCmPerMetre, 0xffff));
        cinfo->Y_density = static_cast<UINT16>(std::min<int32_t>(h.y_ppm / kCmPerMetre, 0xffff));
    }
    const uint32_t off_bits = file.u32_at(kBmpOffBitsAt);
    std::size_t position = kBmpFileHeaderSize + info->size;
    // Bytes between the end of the header and bfOffBits; the map's size is subtracted below, and
    // only a positive remainder is skipped.
    int64_t pad = int64_t{off_bits} - (int64_t{info->size} + static_cast<int64_t>(kBmpFileHeaderSize));
    if (h.map_entry != 0) {
        // A colours_used of 0, or negative after the cast, means a full 256-entry map. More than
        // 256 entries are refused, as is a map running past the input; the rule's whole extent
        // keeps position within the input at this point.
        const int32_t entries = h.colours_used <= 0 ? kMapSize : h.colours_used;
        if (entries > kMapSize || s->input_size - position < entries * h.map_entry) return 1;
        s->colour_map = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kMapSize, 3);
        // Zeroed so that indexes past the stored entries map to black.
        for (int c = 0; c < 3; ++c) std::memset(s->colour_map[c], 0, kMapSize);
        ByteCursor map(input_of(*s), position);
        for (int32_t i = 0; i < entries; ++i, position += h.map_entry) {
            s->colour_map[2][i] = map.u8();  // stored blue, green, red
            s->colour_map[1][i] = map.u8();
            s->colour_map[0][i] = map.u8();
            map.skip(h.map_entry - 3);
        }
        pad -= int64_t{entries} * static_cast<int64_t>(h.map_entry);
    }
    if (pad > 0) position += static_cast<std::size_t>(pad);
    s->bit_count = h.bit_count;
    s->row_stride = static_cast<std::size_t>(dib_stride(h.width, h.bit_count));
    // Dividing the bytes left by the stride avoids overflow. Width 10 at 24 bits has a stride of
    // 32, so 4 rows need 128 bytes.
    if (position > s->input_size || (s->input_size - position) / s->row_stride < static_cast<std::size_t>(h.height))
        return 1;
    s->pixels = position;
    s->next_row = 0;
    s->buffer = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                            static_cast<JDIMENSION>(h.width) * 3, 1);
    cinfo->in_color_space = JCS_RGB;
    cinfo->input_components = 3;
    cinfo->data_precision = 8;
    cinfo->image_width = static_cast<JDIMENSION>(h.width);
    cinfo->image_height = static_cast<JDIMENSION>(h.height);
    return 0;
}

// Rows are stored bottom-up in the image; the compressor wants the top first.
JDIMENSION get_pixel_rows_bmp(j_compress_ptr cinfo, BmpSource* s) {
    // With height 4, successive calls read stored rows 3, 2, 1, 0.
    const JDIMENSION stored = cinfo->image_height - 1 - s->next_row++;
    ByteCursor src(ByteCursor(input_of(*s)).bytes_at(s->pixels + stored * s->row_stride, s->row_stride));
    JSAMPROW out = s->buffer[0];
    for (JDIMENSION x = 0; x < cinfo->image_width; ++x, out += 3) {
        if (s->bit_count == 8) {
            const uint8_t index = src.u8();
            out[0] = s->colour_map[0][index];
            out[1] = s->colour_map[1][index];
            out[2] = s->colour_map[2][index];
        } else {
            const uint8_t blue = src.u8(), green = src.u8(), red = src.u8();
            out[0] = red;
            out[1] = green;
            out[2] = blue;
        }
    }
    return 1;
}

}  // namespace

BmpSource* jinit_read_bmp(j_compress_ptr cinfo, const uint8_t* bmp, std::size_t size) {
    auto* s = static_cast<BmpSource*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, sizeof(BmpSource)));
    // The zeroing leaves colour_map, buffer and the counters empty until start_input runs.
    std::memset(s, 0, sizeof(BmpSource));
    s->start_input = start_input_bmp;
    s->get_pixel_rows = get_pixel_rows_bmp;
    s->input = bmp;
    s->input_size = size;
    return s;
}

}  // namespace quelix
