/*
 * Changes the pixel depth of uncompressed bitmaps inside their buffers. reduce_to_4bit repacks an
 * 8-bit bitmap whose rows use at most 16 distinct values into 4 bits, with a table of just those
 * colours. expand_to_8bit unpacks 1- and 4-bit bitmaps to one byte per pixel. Both build a new
 * image, copy the headers, rewrite bfSize, bfOffBits, biBitCount and biSizeImage, and swap the new
 * image in. Only the reduction parses the caller's DibInfo again.
 */
#include "image/dib_depth.h"

#include "core/byte_cursor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace quelix {

namespace {

constexpr int kMaxReducedColours = 16;
constexpr int kFullTable8 = 256;

// Info header field offsets from the start of the file image.
constexpr std::size_t kBitCountAt = kBmpFileHeaderSize + dib_field::kBitCount;
constexpr std::size_t kSizeImageAt = kBmpFileHeaderSize + dib_field::kSizeImage;
constexpr std::size_t kClrUsedAt = kBmpFileHeaderSize + dib_field::kClrUsed;
constexpr std::size_t kClrImportantAt = kBmpFileHeaderSize + dib_field::kClrImportant;

bool has_full_info_header(const DibInfo& info) {
    return info.canonical() && info.header_size >= kBmpInfoHeaderSize && info.compression == kBiRgb;
}

// biSizeImage is optional for uncompressed rows; keep it true when present.
void update_size_image(std::vector<uint8_t>& image, uint32_t pixel_bytes) {
    if (ByteCursor(image).u32_at(kSizeImageAt) != 0) put_le32(&image[kSizeImageAt], pixel_bytes);
}

uint32_t reduce_rows(std::vector<uint8_t>& image, DibInfo& info) {
    const std::span<const uint8_t> pixels(image.data() + info.bits,
                                          static_cast<std::size_t>(info.stride) * info.height);
    std::array<bool, 256> used{};
    int distinct = 0;
    // Every byte of the row area is counted, padding included; a 17th distinct value ends the scan
    // and leaves the image untouched.
    for (const uint8_t v : pixels) {
        if (used[v]) continue;
        used[v] = true;
        if (++distinct > kMaxReducedColours) return info.file_size;
    }

    std::array<uint8_t, 256> new_index{};
    std::vector<uint8_t> table;
    // New indexes follow the old ones in increasing order, so old values 3, 9 and 200 become 0, 1
    // and 2, and the table holds their colours in that order.
    for (int v = 0, k = 0; v < 256; ++v) {
        if (!used[v]) continue;
        new_index[v] = static_cast<uint8_t>(k++);
        const Bgr c = dib_palette_colour(image, info, v);
        table.insert(table.end(), {c.b, c.g, c.r, 0});
    }

    const int32_t stride4 = dib_stride(info.width, 4);
    const std::size_t new_bits = info.palette + table.size();
    const std::size_t new_size = new_bits + static_cast<std::size_t>(stride4) * info.height;
    std::vector<uint8_t> out(new_size, 0);
    // Everything before the old table, headers and any masks, is kept; the old table is replaced.
    std::copy_n(image.begin(), info.palette, out.begin());
    std::copy(table.begin(), table.end(), out.begin() + static_cast<std::ptrdiff_t>(info.palette));
    for (int32_t row = 0; row < info.height; ++row) {
        const uint8_t* src = image.data() + info.bits + static_cast<std::size_t>(row) * info.stride;
        uint8_t* dst = out.data() + new_bits + static_cast<std::size_t>(row) * stride4;
        for (int32_t x = 0; x < info.width; ++x) {
            const uint8_t nibble = new_index[src[x]];
            // Two pixels share each byte, the even one in the high nibble; the output starts
            // zeroed, so OR is enough.
            dst[x / 2] |= (x % 2 == 0) ? static_cast<uint8_t>(nibble << 4) : nibble;
        }
    }
    put_le32(&out[kBmpFileSizeAt], static_cast<uint32_t>(new_size));
    put_le32(&out[kBmpOffBitsAt], static_cast<uint32_t>(new_bits));
    put_le16(&out[kBitCountAt], 4);
    put_le32(&out[kClrUsedAt], static_cast<uint32_t>(distinct));
    put_le32(&out[kClrImportantAt], static_cast<uint32_t>(distinct));
    update_size_image(out, static_cast<uint32_t>(new_size - new_bits));
    image = std::move(out);
    // Parsed again so that the caller's record matches the new buffer.
    info = parse_dib(image);
    return info.file_size;
}

int expand_rows(std::vector<uint8_t>& image, const DibInfo& info) {
    const int32_t stride8 = dib_stride(info.width, 8);
    const uint32_t clr_used = ByteCursor(image).u32_at(kClrUsedAt);
    // Makes room for a 256-entry table: with biClrUsed 16, the copied 64-byte table gains 960 zero
    // bytes. biClrUsed is left as it is.
    const std::size_t growth = clr_used < kFullTable8 ? (kFullTable8 - clr_used) * 4u : 0u;
    const std::size_t new_bits = info.bits + growth;
    const std::size_t new_size = new_bits + static_cast<std::size_t>(stride8) * info.height;
    std::vector<uint8_t> out(new_size, 0);
    std::copy_n(image.begin(), info.bits, out.begin());
    const int per_byte = 8 / info.bit_count;
    const uint8_t mask = static_cast<uint8_t>((1 << info.bit_count) - 1);
    for (int32_t row = 0; row < info.height; ++row) {
        const uint8_t* src = image.data() + info.bits + static_cast<std::size_t>(row) * info.stride;
        uint8_t* dst = out.data() + new_bits + static_cast<std::size_t>(row) * stride8;
        for (int32_t x = 0; x < info.width; ++x) {
            const int shift = (per_byte - 1 - x % per_byte) * info.bit_count;
            // The high bits hold the first pixel: at 1 bit, x = 0 shifts by 7.
            dst[x] = static_cast<uint8_t>((src[x / per_byte] >> shift) & mask);
        }
    }
    put_le32(&out[kBmpFileSizeAt], static_cast<uint32_t>(new_size));
    put_le32(&out[kBmpOffBitsAt], static_cast<uint32_t>(new_bits));
    put_le16(&out[kBitCountAt], 8);
    update_size_image(out, static_cast<uint32_t>(new_size - new_bits));
    image = std::move(out);
    return 0;
}

}  // namespace

// The reduction only saves space: without memory for it the bitmap stays
// as it is.
uint32_t reduce_to_4bit(std::vector<uint8_t>& image, DibInfo& info) {
    // Only uncompressed 8-bit canonical bitmaps are reduced; others return their bfSize unchanged.
    if (!has_full_info_header(info) || info.bit_count != 8) return info.file_size;
    try {
        return reduce_rows(image, info);
    } catch (const std::bad_alloc&) {
        return info.file_size;
    }
}

int expand_to_8bit(std::vector<uint8_t>& image) {
    const DibInfo info = parse_dib(image);
    // Valid bitmaps of other depths need nothing and return 0; an invalid bitmap, or an RLE4 one,
    // returns 1.
    if (info.invalid == 0 && info.bit_count != 1 && info.bit_count != 4) return 0;
    if (!has_full_info_header(info)) return 1;
    try {
        return expand_rows(image, info);
    } catch (const std::bad_alloc&) {
        return 1;
    }
}

}  // namespace quelix
