// Device-independent bitmaps: every raster image is held as a complete BMP
// file image (14-byte file header, info header, colour table, rows padded to
// 4 bytes) in a byte vector, and examined through its parsed form DibInfo.
//
// Our choices where the BMP format leaves room:
// - parse_dib marks a bitmap invalid unless everything it describes lies
//   inside the buffer: a header size in use (12, 16, 40, 52, 56, 64, 108,
//   124: kBitmapFileHeaderRule of image/dib_info_header.h),
//   1/2/4/8/16/24/32 bits, 1 plane, a colour table that fits before the
//   pixels and is no longer than the bit count allows, uncompressed rows that fit in the buffer, sane densities and at
//   most kMaxBitmapPixels pixels. Width and height are taken as 32-bit values
//   (a 64000-pixel strip is a real bitmap).
// - The toolkit operations (reduce, expand, RLE, PNG, JPEG) work on the
//   canonical forms: info header, 1/4/8/24 bits, bottom-up rows. Bitmaps in
//   other forms (core header, top-down, 2, 16 or 32 bits, bit fields) are
//   turned into a canonical one when loaded (image/bmp_reader.h).
#pragma once

#include "image/dib_info_header.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quelix {

inline constexpr std::size_t kBmpFileHeaderSize = 14;
inline constexpr std::size_t kBmpHeadersSize = kBmpFileHeaderSize + kBmpInfoHeaderSize;  // 54
// File header fields (BITMAPFILEHEADER), from the first byte of the file.
inline constexpr std::size_t kBmpTypeAt = 0;
inline constexpr std::size_t kBmpFileSizeAt = 2;
inline constexpr std::size_t kBmpReservedAt = 6;
inline constexpr std::size_t kBmpOffBitsAt = 10;
inline constexpr uint16_t kBmpType = 0x4D42;  // "BM"
// Limits on what we allocate for a decoded image, checked before allocation
// (smaller than what the drawing layer accepts, gfx/dib_image.h).
inline constexpr int32_t kMaxDibSide = 65535;
inline constexpr int64_t kMaxBitmapPixels = int64_t{1} << 25;
inline constexpr int32_t kMaxPixelsPerMetre = 1000000;

enum DibCompression : int16_t {
    kBiRgb = 0,
    kBiRle8 = 1,
    kBiRle4 = 2,
    kBiBitfields = 3,
    kBiJpeg = 4,  // in packed DIBs of metafiles only
    kBiPng = 5,
    kBiAlphaBitfields = 6,
};

// Offsets are from the first byte of the file image; the record owns nothing
// and must be parsed again after the image changes.
struct DibInfo {
    uint16_t invalid = 1;
    uint16_t rle_candidate = 0;
    int16_t bit_count = 0;
    int32_t colours = 0;  // colour table entries
    int32_t width = 0;
    int32_t height = 0;  // number of rows, always positive when valid
    int32_t stride = 0;     // bytes per stored row, padding included
    int32_t row_bytes = 0;  // bytes per row holding pixels
    uint32_t file_size = 0;  // bfSize
    std::size_t info = kBmpFileHeaderSize;
    std::size_t palette = 0;
    std::size_t bits = 0;
    int16_t compression = 0;
    // Beyond the classic record: what the loader needs to canonicalise.
    uint32_t header_size = 0;
    uint16_t top_down = 0;
    std::size_t masks = 0;          // offset of the bit-field masks, 0 when none
    std::size_t palette_entry = kInfoColourEntrySize;  // kCoreColourEntrySize for the core header

    // Info header of 40 bytes or more, 1/4/8/24 bits, bottom-up rows,
    // uncompressed or RLE.
    bool canonical() const;
    // End of the pixel rows of an uncompressed bitmap.
    std::size_t pixel_end() const { return bits + static_cast<std::size_t>(stride) * static_cast<std::size_t>(height); }
};

DibInfo parse_dib(std::span<const uint8_t> image);

int32_t dib_row_bytes(int32_t width, int bit_count);
int32_t dib_stride(int32_t width, int bit_count);
inline bool dib_has_palette(int bit_count) { return bit_count >= 1 && bit_count <= 8; }

// Shape of a new bottom-up bitmap with a 40-byte info header.
struct BmpLayout {
    int32_t width = 0;
    int32_t height = 0;
    int bit_count = 24;
    int32_t colours = 0;
    int32_t x_pels_per_metre = 0;
    int32_t y_pels_per_metre = 0;
};

// A new file image: both headers filled (bfSize, bfOffBits, biClrUsed =
// biClrImportant = colours), table and rows zeroed. Empty when the layout is
// unusable or over the pixel limit.
std::vector<uint8_t> make_bmp_image(const BmpLayout& layout);

void write_bmp_file_header(uint8_t* out, uint32_t file_size, uint32_t off_bits);
void write_bmp_info_header(uint8_t* out, const BmpLayout& layout, int16_t compression, uint32_t size_image);

// One colour table entry as blue, green, red; black when outside the table.
struct Bgr {
    uint8_t b = 0, g = 0, r = 0;
};
Bgr dib_palette_colour(std::span<const uint8_t> image, const DibInfo& info, int index);

// Whether every pixel of an uncompressed palette bitmap names an entry of its
// colour table (decoders disagree about the others).
bool dib_indexes_within_table(std::span<const uint8_t> image, const DibInfo& info);

}  // namespace quelix
