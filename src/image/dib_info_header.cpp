/*
 * Reads the fields of a bitmap's core or info header from raw bytes, under a rule the caller
 * names. takes_size checks biSize alone against the rule. read_dib_info_header then picks the
 * form: core, short info, or info with colour fields. It checks that the bytes are long enough for
 * that form and fills only the fields the form has, leaving the rest at 0.
 */
#include "image/dib_info_header.h"

#include "core/byte_cursor.h"

#include <algorithm>
#include <array>

namespace quelix {

namespace {

// Info header sizes in use: OS/2 2.x (16 and 64), Windows 3 (40), its bit
// field variants (52, 56), V4 (108) and V5 (124).
constexpr std::array<uint32_t, 7> kInfoHeaderSizesInUse = {16, 40, 52, 56, 64, 108, 124};
// The fields of the short OS/2 header end with the bit count.
constexpr std::size_t kShortInfoFieldsEnd = dib_field::kBitCount + 2;

// Under in_use only the listed sizes pass, so a 20-byte header fails there but passes core_or_info
// and info; any passes every size, even 0.
bool takes_size(DibHeaderSizes sizes, uint32_t size) {
    switch (sizes) {
    case DibHeaderSizes::in_use:
        return size == kBmpCoreHeaderSize ||
               std::find(kInfoHeaderSizesInUse.begin(), kInfoHeaderSizesInUse.end(), size) !=
                   kInfoHeaderSizesInUse.end();
    case DibHeaderSizes::core_or_info: return size == kBmpCoreHeaderSize || size >= kBmpInfoHeaderSize;
    case DibHeaderSizes::info: return size >= kBmpInfoHeaderSize;
    case DibHeaderSizes::any: return true;
    }
    return false;
}

}  // namespace

std::optional<DibInfoHeader> read_dib_info_header(std::span<const uint8_t> bytes, DibHeaderRule rule) {
    const ByteCursor in(bytes);
    DibInfoHeader h;
    h.size = in.u32_at(dib_field::kSize);
    if (!takes_size(rule.sizes, h.size)) return std::nullopt;
    const bool any_size = rule.sizes == DibHeaderSizes::any;
    // Under the any rule biSize decides nothing, so a header whose biSize is 12 is still read as a
    // 40-byte info header with colour fields.
    h.core = !any_size && h.size == kBmpCoreHeaderSize;
    h.colour_fields = !h.core && (any_size || h.size > kShortInfoHeaderMax);
    // The read fields end at 12 bytes for a core header, 40 with colour fields, and 16 (the bit
    // count's offset plus 2) for the short OS/2 header.
    const std::size_t fields_end = h.core ? kBmpCoreHeaderSize
                                   : h.colour_fields ? kBmpInfoHeaderSize
                                                     : kShortInfoFieldsEnd;
    // whole needs all biSize bytes but never fewer than the fields read: a 124-byte V5 header
    // needs 124 bytes, while under fields it needs only 40.
    const std::size_t needed = rule.extent == DibHeaderExtent::whole ? std::max<std::size_t>(h.size, fields_end)
                                                                     : fields_end;
    if (!in.holds(0, needed)) return std::nullopt;

    if (h.core) {
        h.width = in.u16_at(dib_field::kCoreWidth);
        h.height = in.u16_at(dib_field::kCoreHeight);
        h.planes = in.u16_at(dib_field::kCorePlanes);
        h.bit_count = in.u16_at(dib_field::kCoreBitCount);
        return h;
    }
    h.width = in.i32_at(dib_field::kWidth);
    h.height = in.i32_at(dib_field::kHeight);
    h.planes = in.u16_at(dib_field::kPlanes);
    h.bit_count = in.u16_at(dib_field::kBitCount);
    if (!h.colour_fields) return h;
    h.compression = in.u32_at(dib_field::kCompression);
    h.size_image = in.u32_at(dib_field::kSizeImage);
    h.x_pels_per_metre = in.i32_at(dib_field::kXPelsPerMetre);
    h.y_pels_per_metre = in.i32_at(dib_field::kYPelsPerMetre);
    h.colours_used = in.u32_at(dib_field::kClrUsed);
    h.colours_important = in.u32_at(dib_field::kClrImportant);
    return h;
}

}  // namespace quelix
