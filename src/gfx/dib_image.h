// Device-independent bitmaps as QImages, for painting StretchDIBits.
#pragma once

#include <QImage>

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace quelix {

// Largest bitmap we decode for drawing, in pixels.
inline constexpr int64_t kMaxDibPixels = 64ll << 20;

// Decodes a BITMAPINFO (header and colour table) and its pixel rows into an
// RGB32 image, top row first. A null image when the header is unusable or the
// rows are short.
QImage dib_to_image(std::span<const uint8_t> info, std::span<const uint8_t> bits);

// A packed DIB (info header, colour table or masks, then rows) split into
// its BITMAPINFO and its rows; nothing when the header is not an info
// header or its table does not fit. With palette indexes (DIB_PAL_COLORS)
// the table holds 16-bit entries.
std::optional<std::pair<std::span<const uint8_t>, std::span<const uint8_t>>> split_packed_dib(
    std::span<const uint8_t> dib, bool palette_indexes = false);

// True when the DIB's rows are stored bottom row first.
bool dib_is_bottom_up(std::span<const uint8_t> info);

// Shrinks to width x height (each no larger than the image's). With
// keep_dark the pixels that fall together are ANDed, as BLACKONWHITE
// stretching does, so dark pixels survive; otherwise the first of them is
// kept and the rest dropped (COLORONCOLOR).
QImage shrink_image(const QImage& image, int width, int height, bool keep_dark);

}  // namespace quelix
