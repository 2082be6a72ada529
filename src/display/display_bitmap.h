// The display metafile rendered to a bitmap, for saving as BMP, PNG or JPEG
// and for the clipboard.
#pragma once

#include "display/display_view.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quelix {

// A packed device-independent bitmap: 40-byte info header, colour table,
// bottom-up rows (no file header).
struct PackedBitmap {
    std::vector<uint8_t> bytes;
    uint32_t pixel_offset = 0;  // of the first row, from the start
};

// Plays the display metafile onto a white view_width x view_height raster
// and packs it as small as its colours allow: 4 bits for up to 16 colours,
// 8 bits for up to 256, else 24 bits. Table entries are the colours in the
// order met, walking rows from the bottom-left pixel. Nothing when there is
// no display metafile, the view size is unusable or the metafile is refused;
// the caller reports "Error converting display to a bitmap".
std::optional<PackedBitmap> render_display_bitmap(const DisplayView& view);

}  // namespace quelix
