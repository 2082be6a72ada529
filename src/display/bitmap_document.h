// Bitmap documents (capture type 20) shown through the display metafile, and
// the display metafile rendered as a bitmap, for Save, Download and the
// clipboard.
#pragma once

#include "display/display_context.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quelix {

// Bitmaps of exactly this size are rendered graphics pages: they are drawn
// with the stretch mode that keeps dark pixels when the window shrinks them.
inline constexpr int32_t kRenderedPageWidth = 1280;
inline constexpr int32_t kRenderedPageHeight = 1734;

inline constexpr std::string_view kRenderFailedMessage = "Error converting display to a bitmap";

// Draws the bitmap 1:1 into a new display metafile of its own size (frame
// and view). An invalid bitmap draws nothing and starts no metafile.
void draw_bitmap_document(const DisplayContext& ctx, std::span<const uint8_t> image);

// The display metafile rendered as a bitmap: with the file header a BMP file
// image, without it a packed DIB (info header, colour table, rows). Nothing
// after a failure, which has been reported.
std::optional<std::vector<uint8_t>> render_display(const DisplayView& view, Host& host, bool with_file_header);

}  // namespace quelix
