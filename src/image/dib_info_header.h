// The header that opens a bitmap after its file header, or a packed DIB in
// a metafile record: BITMAPCOREHEADER (12 bytes) or BITMAPINFOHEADER (40
// bytes) and the longer forms that begin as it does ([MS-WMF] 2.2.2.2 and
// 2.2.2.3). Every reader of such a header reads it here.
//
// Which header sizes a reader takes differs by where the bitmap comes from;
// each caller names its rule (kBitmapFileHeaderRule and the others below).
// The rule says only which biSize values are taken and how much of the
// header must lie in the bytes; what the other fields must hold is the
// caller's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace quelix {

inline constexpr std::size_t kBmpCoreHeaderSize = 12;
inline constexpr std::size_t kBmpInfoHeaderSize = 40;
// Bytes of a colour table entry after each form: blue, green, red (and a
// reserved byte after an info header).
inline constexpr std::size_t kCoreColourEntrySize = 3;
inline constexpr std::size_t kInfoColourEntrySize = 4;

// Field offsets from the first byte of the header.
namespace dib_field {
inline constexpr std::size_t kSize = 0;  // biSize, both forms
// BITMAPINFOHEADER.
inline constexpr std::size_t kWidth = 4;
inline constexpr std::size_t kHeight = 8;
inline constexpr std::size_t kPlanes = 12;
inline constexpr std::size_t kBitCount = 14;
inline constexpr std::size_t kCompression = 16;
inline constexpr std::size_t kSizeImage = 20;
inline constexpr std::size_t kXPelsPerMetre = 24;
inline constexpr std::size_t kYPelsPerMetre = 28;
inline constexpr std::size_t kClrUsed = 32;
inline constexpr std::size_t kClrImportant = 36;
// BITMAPCOREHEADER: 16-bit sides.
inline constexpr std::size_t kCoreWidth = 4;
inline constexpr std::size_t kCoreHeight = 6;
inline constexpr std::size_t kCorePlanes = 8;
inline constexpr std::size_t kCoreBitCount = 10;
}  // namespace dib_field

// The biSize values taken.
enum class DibHeaderSizes : uint8_t {
    in_use,        // 12 and the info header sizes in use: 16, 40, 52, 56, 64, 108, 124
    core_or_info,  // 12, or 40 and more
    info,          // 40 and more
    any,           // not looked at: the bytes are read as an info header
};

// How much of the header must lie in the bytes given.
enum class DibHeaderExtent : uint8_t {
    whole,   // all biSize bytes
    fields,  // the fields read (40 bytes for an info header); biSize may run past them
};

struct DibHeaderRule {
    DibHeaderSizes sizes;
    DibHeaderExtent extent;
};

// Bitmap files as loaded (image/dib.h).
inline constexpr DibHeaderRule kBitmapFileHeaderRule{DibHeaderSizes::in_use, DibHeaderExtent::whole};
// The JPEG writer's source (image/jpeg_bmp_source.h).
inline constexpr DibHeaderRule kJpegSourceHeaderRule{DibHeaderSizes::core_or_info, DibHeaderExtent::whole};
// Packed DIBs of metafile records, decoded for drawing (gfx/dib_image.h).
inline constexpr DibHeaderRule kPackedDibHeaderRule{DibHeaderSizes::info, DibHeaderExtent::whole};
// The bitmap of an EMF monochrome pattern brush: an info header, cut to the
// record's bitmap part when biSize runs past it.
inline constexpr DibHeaderRule kMonoBrushHeaderRule{DibHeaderSizes::info, DibHeaderExtent::fields};
// The source of an alpha-blended EMF blit with its own alpha channel: biSize
// is not looked at, the bytes are read as an info header (a source this
// rule does not take is drawn as a packed DIB instead).
inline constexpr DibHeaderRule kAlphaSourceHeaderRule{DibHeaderSizes::any, DibHeaderExtent::fields};

// The fields of a header; those its form does not have are 0.
struct DibInfoHeader {
    uint32_t size = 0;           // biSize
    bool core = false;           // read as a core header (16-bit sides, no fields past the bit count)
    bool colour_fields = false;  // biCompression up to biClrImportant were read
    int32_t width = 0;
    int32_t height = 0;  // as stored: negative for top-down rows (never in a core header)
    uint16_t planes = 0;
    uint16_t bit_count = 0;
    uint32_t compression = 0;
    uint32_t size_image = 0;
    int32_t x_pels_per_metre = 0;
    int32_t y_pels_per_metre = 0;
    uint32_t colours_used = 0;
    uint32_t colours_important = 0;
};

// Info headers up to this long (the 16-byte OS/2 one) end after the bit
// count: no compression, densities or colour counts.
inline constexpr uint32_t kShortInfoHeaderMax = 35;

// The header at the start of `bytes`, or nothing when the rule does not
// take its size or the bytes are too short for it.
std::optional<DibInfoHeader> read_dib_info_header(std::span<const uint8_t> bytes, DibHeaderRule rule);

}  // namespace quelix
