#include "image/dib.h"

#include "core/byte_order.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quelix {

namespace {

// Info header sizes in use: OS/2 2.x (16 and 64), Windows 3 (40), its bit
// field variants (52, 56), V4 (108) and V5 (124).
constexpr std::array<uint32_t, 7> kInfoHeaderSizes = {16, 40, 52, 56, 64, 108, 124};
constexpr std::array<int, 7> kBitCounts = {1, 2, 4, 8, 16, 24, 32};
// Headers longer than this carry biCompression and biClrUsed.
constexpr uint32_t kHeaderWithColourCount = 35;

bool known(auto& table, auto value) { return std::find(table.begin(), table.end(), value) != table.end(); }

// Compression codes each bit count may carry.
bool compression_fits(int16_t compression, int bit_count) {
    switch (compression) {
    case kBiRgb: return true;
    case kBiRle8: return bit_count == 8;
    case kBiRle4: return bit_count == 4;
    case kBiBitfields:
    case kBiAlphaBitfields: return bit_count == 16 || bit_count == 32;
    default: return false;
    }
}

// Bytes of bit-field masks stored after a header too short to hold them.
std::size_t mask_bytes_after_header(int16_t compression, uint32_t header_size) {
    const std::size_t needed = compression == kBiAlphaBitfields ? 16 : compression == kBiBitfields ? 12 : 0;
    const std::size_t in_header = header_size > kBmpInfoHeaderSize ? header_size - kBmpInfoHeaderSize : 0;
    return needed > in_header ? needed : 0;
}

// Reads the core or info header fields; leaves `invalid` set.
bool read_header(std::span<const uint8_t> image, DibInfo& d) {
    const uint8_t* p = image.data();
    d.header_size = get_le32(p + 14);
    if (d.header_size == kBmpCoreHeaderSize) {
        if (image.size() < kBmpFileHeaderSize + kBmpCoreHeaderSize) return false;
        d.width = get_le16(p + 18);
        d.height = get_le16(p + 20);
        if (get_le16(p + 22) != 1) return false;
        d.bit_count = static_cast<int16_t>(get_le16(p + 24));
        d.palette_entry = 3;
        d.colours = dib_has_palette(d.bit_count) ? 1 << d.bit_count : 0;
        d.palette = kBmpFileHeaderSize + kBmpCoreHeaderSize;
        return d.bit_count != 2 && d.bit_count <= 24;
    }
    if (!known(kInfoHeaderSizes, d.header_size) || image.size() < kBmpFileHeaderSize + d.header_size) return false;
    const int32_t raw_height = static_cast<int32_t>(get_le32(p + 22));
    d.width = static_cast<int32_t>(get_le32(p + 18));
    d.top_down = raw_height < 0 ? 1 : 0;
    d.height = raw_height == INT32_MIN ? 0 : (raw_height < 0 ? -raw_height : raw_height);
    if (get_le16(p + 26) != 1) return false;
    d.bit_count = static_cast<int16_t>(get_le16(p + 28));
    d.palette = kBmpFileHeaderSize + d.header_size;
    const uint32_t palette_size = dib_has_palette(d.bit_count) ? 1u << d.bit_count : 0;
    if (d.header_size <= kHeaderWithColourCount) {
        d.colours = static_cast<int32_t>(palette_size);
        return true;
    }
    const uint32_t compression = get_le32(p + 30);
    const uint32_t size_image = get_le32(p + 34);
    const int32_t x_ppm = static_cast<int32_t>(get_le32(p + 38));
    const int32_t y_ppm = static_cast<int32_t>(get_le32(p + 42));
    const uint32_t clr_used = get_le32(p + 46);
    const uint32_t clr_important = get_le32(p + 50);
    if (compression > 0x7fff) return false;
    d.compression = static_cast<int16_t>(compression);
    if (x_ppm < 0 || x_ppm > kMaxPixelsPerMetre || y_ppm < 0 || y_ppm > kMaxPixelsPerMetre) return false;
    if (size_image > image.size()) return false;
    if (clr_used > image.size() / 4) return false;
    d.colours = clr_used != 0 ? static_cast<int32_t>(clr_used) : static_cast<int32_t>(palette_size);
    if (clr_important > std::max<uint32_t>(static_cast<uint32_t>(d.colours), palette_size)) return false;
    if (palette_size != 0 && clr_used > palette_size) return false;
    const std::size_t after = mask_bytes_after_header(d.compression, d.header_size);
    if (after != 0) {
        d.masks = d.palette;
        d.palette += after;
    } else if (d.compression == kBiBitfields || d.compression == kBiAlphaBitfields) {
        d.masks = kBmpFileHeaderSize + kBmpInfoHeaderSize;
    }
    return true;
}

}  // namespace

bool DibInfo::canonical() const {
    return invalid == 0 && palette_entry == 4 && top_down == 0 && header_size >= kBmpInfoHeaderSize &&
           (bit_count == 1 || bit_count == 4 || bit_count == 8 || bit_count == 24) &&
           (compression == kBiRgb || compression == kBiRle8 || compression == kBiRle4);
}

int32_t dib_row_bytes(int32_t width, int bit_count) {
    return static_cast<int32_t>((static_cast<int64_t>(width) * bit_count + 7) / 8);
}

int32_t dib_stride(int32_t width, int bit_count) { return (dib_row_bytes(width, bit_count) + 3) & ~3; }

DibInfo parse_dib(std::span<const uint8_t> image) {
    DibInfo d;
    if (image.size() < kBmpFileHeaderSize + 4 || image[0] != 'B' || image[1] != 'M') return d;
    d.file_size = get_le32(image.data() + 2);
    d.bits = get_le32(image.data() + 10);
    if (!read_header(image, d)) return d;
    if (!known(kBitCounts, static_cast<int>(d.bit_count)) || !compression_fits(d.compression, d.bit_count)) return d;
    if (d.width < 1 || d.height < 1 || d.width > kMaxDibSide || d.height > kMaxDibSide ||
        int64_t{d.width} * d.height > kMaxBitmapPixels)
        return d;
    // RLE rows are written bottom-up by definition.
    if (d.top_down && (d.compression == kBiRle8 || d.compression == kBiRle4)) return d;
    const std::size_t masks_end = d.masks == 0 ? 0 : d.masks + (d.compression == kBiAlphaBitfields ? 16 : 12);
    const std::size_t table_end = d.palette + static_cast<std::size_t>(d.colours) * d.palette_entry;
    if (masks_end > d.bits || table_end > d.bits || d.bits > image.size()) return d;
    d.row_bytes = dib_row_bytes(d.width, d.bit_count);
    d.stride = dib_stride(d.width, d.bit_count);
    const bool compressed = d.compression == kBiRle8 || d.compression == kBiRle4;
    if (!compressed && d.pixel_end() > image.size()) return d;
    d.rle_candidate = (d.bit_count == 4 || d.bit_count == 8) && d.compression == kBiRgb &&
                              d.header_size > kHeaderWithColourCount && !d.top_down
                          ? 1
                          : 0;
    d.invalid = 0;
    return d;
}

std::vector<uint8_t> make_bmp_image(const BmpLayout& layout) {
    if (layout.width < 1 || layout.height < 1 || layout.width > kMaxDibSide || layout.height > kMaxDibSide ||
        int64_t{layout.width} * layout.height > kMaxBitmapPixels || layout.colours < 0 || layout.colours > 256)
        return {};
    const std::size_t off_bits = kBmpHeadersSize + 4 * static_cast<std::size_t>(layout.colours);
    const std::size_t size =
        off_bits + static_cast<std::size_t>(dib_stride(layout.width, layout.bit_count)) * layout.height;
    std::vector<uint8_t> image(size, 0);
    write_bmp_file_header(image.data(), static_cast<uint32_t>(size), static_cast<uint32_t>(off_bits));
    write_bmp_info_header(image.data() + kBmpFileHeaderSize, layout, kBiRgb, 0);
    return image;
}

void write_bmp_file_header(uint8_t* out, uint32_t file_size, uint32_t off_bits) {
    out[0] = 'B';
    out[1] = 'M';
    put_le32(out + 2, file_size);
    put_le32(out + 6, 0);
    put_le32(out + 10, off_bits);
}

void write_bmp_info_header(uint8_t* out, const BmpLayout& layout, int16_t compression, uint32_t size_image) {
    put_le32(out, kBmpInfoHeaderSize);
    put_le32(out + 4, static_cast<uint32_t>(layout.width));
    put_le32(out + 8, static_cast<uint32_t>(layout.height));
    put_le16(out + 12, 1);
    put_le16(out + 14, static_cast<uint16_t>(layout.bit_count));
    put_le32(out + 16, static_cast<uint32_t>(compression));
    put_le32(out + 20, size_image);
    put_le32(out + 24, static_cast<uint32_t>(layout.x_pels_per_metre));
    put_le32(out + 28, static_cast<uint32_t>(layout.y_pels_per_metre));
    put_le32(out + 32, static_cast<uint32_t>(layout.colours));
    put_le32(out + 36, static_cast<uint32_t>(layout.colours));
}

bool dib_indexes_within_table(std::span<const uint8_t> image, const DibInfo& info) {
    if (!dib_has_palette(info.bit_count) || info.colours >= (1 << info.bit_count)) return true;
    const int per_byte = 8 / info.bit_count;
    const uint8_t mask = static_cast<uint8_t>((1 << info.bit_count) - 1);
    for (int32_t row = 0; row < info.height; ++row) {
        const uint8_t* p = image.data() + info.bits + static_cast<std::size_t>(row) * info.stride;
        for (int32_t x = 0; x < info.width; ++x) {
            const int shift = (per_byte - 1 - x % per_byte) * info.bit_count;
            if (((p[x / per_byte] >> shift) & mask) >= info.colours) return false;
        }
    }
    return true;
}

Bgr dib_palette_colour(std::span<const uint8_t> image, const DibInfo& info, int index) {
    if (index < 0 || index >= info.colours) return {};
    const std::size_t at = info.palette + static_cast<std::size_t>(index) * info.palette_entry;
    if (at + 3 > image.size()) return {};
    return {image[at], image[at + 1], image[at + 2]};
}

}  // namespace quelix
