// Bitmap documents (capture type 20) shown through the display metafile, and
// a bitmap of whatever graphics document is current, for Save, Download and
// the clipboard.
#pragma once

#include "core/program_state.h"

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
void draw_bitmap_document(ProgramState& state, std::span<const uint8_t> image);

// The current document as a bitmap: with the file header a BMP file image,
// without it a packed DIB (info header, colour table, rows). A bitmap
// document is copied; a plot, page or metafile is rendered from the display
// metafile. Nothing for text documents (no message) and after a failure,
// which has been reported. Chosen by the type of the document shown.
std::optional<std::vector<uint8_t>> document_to_bitmap(ProgramState& state, bool with_file_header);

}  // namespace quelix
