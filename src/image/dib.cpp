/*
 * Parses and writes BMP file images. parse_dib checks the file header and lets read_header take
 * the fields of the core or info header. It then checks bit count, compression and size limits,
 * and that masks, colour table and uncompressed rows all lie inside the buffer. It clears
 * `invalid` only once every check has passed. make_bmp_image and the two header writers build new
 * bottom-up images. The remaining helpers compute row sizes, read table entries and check pixel
 * indexes against the table.
 */
#include "image/dib.h"

#include "core/byte_cursor.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quelix {

namespace {

constexpr std::array<int, 7> kBitCounts = {1, 2, 4, 8, 16, 24, 32};

bool known(auto& table, auto value) { return std::find(table.begin(), table.end(), value) != table.end(); }

// Compression codes each bit count may carry.
bool compression_fits(int16_t compression, int bit_count) {
    // BI_RGB suits any depth; RLE8 and RLE4 need 8 and 4 bits, and bit fields need 16 or 32.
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
    // A 40-byte header with BI_BITFIELDS needs 12 bytes and holds none, so 12 follow it. A 52-byte
    // header already holds 12 and needs none after it.
    const std::size_t needed = compression == kBiAlphaBitfields ? 16 : compression == kBiBitfields ? 12 : 0;
    const std::size_t in_header = header_size > kBmpInfoHeaderSize ? header_size - kBmpInfoHeaderSize : 0;
    return needed > in_header ? needed : 0;
}

// Takes the core or info header's fields; leaves `invalid` set.
bool read_header(std::span<const uint8_t> image, DibInfo& d) {
    const std::optional<DibInfoHeader> read =
        read_dib_info_header(image.subspan(kBmpFileHeaderSize), kBitmapFileHeaderRule);
    if (!read) return false;
    const DibInfoHeader& h = *read;
    d.header_size = h.size;
    if (h.core) {
        d.width = h.width;
        d.height = h.height;
        if (h.planes != 1) return false;
        d.bit_count = static_cast<int16_t>(h.bit_count);
        // Core entries are 3 bytes and the table is always full length; 2-bit core bitmaps and
        // those deeper than 24 bits are refused.
        d.palette_entry = kCoreColourEntrySize;
        d.colours = dib_has_palette(d.bit_count) ? 1 << d.bit_count : 0;
        d.palette = kBmpFileHeaderSize + kBmpCoreHeaderSize;
        return d.bit_count != 2 && d.bit_count <= 24;
    }
    d.width = h.width;
    // A negative height means top-down rows. INT32_MIN has no positive counterpart and becomes 0,
    // which parse_dib then rejects.
    d.top_down = h.height < 0 ? 1 : 0;
    d.height = h.height == INT32_MIN ? 0 : (h.height < 0 ? -h.height : h.height);
    if (h.planes != 1) return false;
    d.bit_count = static_cast<int16_t>(h.bit_count);
    d.palette = kBmpFileHeaderSize + h.size;
    const uint32_t palette_size = dib_has_palette(d.bit_count) ? 1u << d.bit_count : 0;
    // Without the colour fields, compression stays BI_RGB and the table is full length.
    if (!h.colour_fields) {
        d.colours = static_cast<int32_t>(palette_size);
        return true;
    }
    // Larger codes would not fit the 16-bit field; unknown smaller codes fail later in
    // compression_fits.
    if (h.compression > 0x7fff) return false;
    d.compression = static_cast<int16_t>(h.compression);
    if (h.x_pels_per_metre < 0 || h.x_pels_per_metre > kMaxPixelsPerMetre || h.y_pels_per_metre < 0 ||
        h.y_pels_per_metre > kMaxPixelsPerMetre)
        return false;
    if (h.size_image > image.size()) return false;
    // More entries than the buffer has 4-byte slots cannot be present; this also keeps the cast to
    // int32 in range.
    if (h.colours_used > image.size() / 4) return false;
    d.colours = h.colours_used != 0 ? static_cast<int32_t>(h.colours_used) : static_cast<int32_t>(palette_size);
    if (h.colours_important > std::max<uint32_t>(static_cast<uint32_t>(d.colours), palette_size)) return false;
    if (palette_size != 0 && h.colours_used > palette_size) return false;
    const std::size_t after = mask_bytes_after_header(d.compression, d.header_size);
    // Masks after the header sit where the table would start and push the table back. Masks inside
    // a longer header start right after its first 40 bytes.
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
    // Width 3 at 4 bits gives (12 + 7) / 8 = 2 bytes and a stride of 4; width 5 at 24 bits gives
    // 15 bytes and a stride of 16. The product is taken in 64 bits.
    return static_cast<int32_t>((static_cast<int64_t>(width) * bit_count + 7) / 8);
}

int32_t dib_stride(int32_t width, int bit_count) { return (dib_row_bytes(width, bit_count) + 3) & ~3; }

DibInfo parse_dib(std::span<const uint8_t> image) {
    DibInfo d;
    const ByteCursor file(image);
    // The buffer must hold the file header and the header-size field and start with the type mark;
    // otherwise the record stays invalid.
    if (!file.holds(0, kBmpFileHeaderSize + 4) || file.u16_at(kBmpTypeAt) != kBmpType) return d;
    d.file_size = file.u32_at(kBmpFileSizeAt);
    d.bits = file.u32_at(kBmpOffBitsAt);
    if (!read_header(image, d)) return d;
    if (!known(kBitCounts, static_cast<int>(d.bit_count)) || !compression_fits(d.compression, d.bit_count)) return d;
    if (d.width < 1 || d.height < 1 || d.width > kMaxDibSide || d.height > kMaxDibSide ||
        int64_t{d.width} * d.height > kMaxBitmapPixels)
        return d;
    // RLE rows are written bottom-up by definition.
    if (d.top_down && (d.compression == kBiRle8 || d.compression == kBiRle4)) return d;
    const std::size_t masks_end = d.masks == 0 ? 0 : d.masks + (d.compression == kBiAlphaBitfields ? 16 : 12);
    const std::size_t table_end = d.palette + static_cast<std::size_t>(d.colours) * d.palette_entry;
    // Masks take 16 bytes with alpha and 12 without; masks and table must both end by the pixel
    // offset, and the offset must lie in the buffer.
    if (masks_end > d.bits || table_end > d.bits || d.bits > image.size()) return d;
    d.row_bytes = dib_row_bytes(d.width, d.bit_count);
    d.stride = dib_stride(d.width, d.bit_count);
    const bool compressed = d.compression == kBiRle8 || d.compression == kBiRle4;
    // RLE data has no fixed length, so only uncompressed rows are checked against the buffer.
    if (!compressed && d.pixel_end() > image.size()) return d;
    d.rle_candidate = (d.bit_count == 4 || d.bit_count == 8) && d.compression == kBiRgb &&
                              d.header_size > kShortInfoHeaderMax && !d.top_down
                          ? 1
                          : 0;
    d.invalid = 0;
    return d;
}

std::vector<uint8_t> make_bmp_image(const BmpLayout& layout) {
    if (layout.width < 1 || layout.height < 1 || layout.width > kMaxDibSide || layout.height > kMaxDibSide ||
        int64_t{layout.width} * layout.height > kMaxBitmapPixels || layout.colours < 0 || layout.colours > 256)
        return {};
    // 10x2 at 4 bits with 16 colours gives an offset of 54 + 64 = 118, a stride of 8 and a size of
    // 118 + 16 = 134.
    const std::size_t off_bits = kBmpHeadersSize + 4 * static_cast<std::size_t>(layout.colours);
    const std::size_t size =
        off_bits + static_cast<std::size_t>(dib_stride(layout.width, layout.bit_count)) * layout.height;
    std::vector<uint8_t> image(size, 0);
    write_bmp_file_header(image.data(), static_cast<uint32_t>(size), static_cast<uint32_t>(off_bits));
    write_bmp_info_header(image.data() + kBmpFileHeaderSize, layout, kBiRgb, 0);
    return image;
}

void write_bmp_file_header(uint8_t* out, uint32_t file_size, uint32_t off_bits) {
    put_le16(out + kBmpTypeAt, kBmpType);
    put_le32(out + kBmpFileSizeAt, file_size);
    put_le32(out + kBmpReservedAt, 0);
    put_le32(out + kBmpOffBitsAt, off_bits);
}

void write_bmp_info_header(uint8_t* out, const BmpLayout& layout, int16_t compression, uint32_t size_image) {
    using namespace dib_field;
    put_le32(out + kSize, kBmpInfoHeaderSize);
    put_le32(out + kWidth, static_cast<uint32_t>(layout.width));
    put_le32(out + kHeight, static_cast<uint32_t>(layout.height));
    put_le16(out + kPlanes, 1);
    put_le16(out + kBitCount, static_cast<uint16_t>(layout.bit_count));
    put_le32(out + kCompression, static_cast<uint32_t>(compression));
    put_le32(out + kSizeImage, size_image);
    put_le32(out + kXPelsPerMetre, static_cast<uint32_t>(layout.x_pels_per_metre));
    put_le32(out + kYPelsPerMetre, static_cast<uint32_t>(layout.y_pels_per_metre));
    put_le32(out + kClrUsed, static_cast<uint32_t>(layout.colours));
    put_le32(out + kClrImportant, static_cast<uint32_t>(layout.colours));
}

bool dib_indexes_within_table(std::span<const uint8_t> image, const DibInfo& info) {
    // Depths without a table, and tables holding every index the depth can name, always pass.
    if (!dib_has_palette(info.bit_count) || info.colours >= (1 << info.bit_count)) return true;
    const int per_byte = 8 / info.bit_count;
    const uint8_t mask = static_cast<uint8_t>((1 << info.bit_count) - 1);
    for (int32_t row = 0; row < info.height; ++row) {
        const uint8_t* p = image.data() + info.bits + static_cast<std::size_t>(row) * info.stride;
        for (int32_t x = 0; x < info.width; ++x) {
            // Pixels fill each byte from the high bits: at 1 bit, x = 0 shifts by 7; at 4 bits,
            // even x shifts by 4.
            const int shift = (per_byte - 1 - x % per_byte) * info.bit_count;
            // With 4 bits and 10 colours, any nibble of 10 or more fails.
            if (((p[x / per_byte] >> shift) & mask) >= info.colours) return false;
        }
    }
    return true;
}

Bgr dib_palette_colour(std::span<const uint8_t> image, const DibInfo& info, int index) {
    if (index < 0 || index >= info.colours) return {};
    const std::size_t at = info.palette + static_cast<std::size_t>(index) * info.palette_entry;
    // 3 bytes are read whether entries are 3 or 4 bytes long; an empty span gives black.
    const std::span<const uint8_t> entry = ByteCursor(image).bytes_at(at, 3);
    if (entry.empty()) return {};
    return {entry[0], entry[1], entry[2]};
}

}  // namespace quelix
