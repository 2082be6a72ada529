// The printer-graphics page: logo band, the header text's title block and
// body in the bitmap font, and the bitmap scaled into the room left below.
#pragma once

#include "display/display_metafile.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace quelix {

struct TextView;

// Page geometry in drawing units of the display metafile.
inline constexpr int32_t kPgrPageWidth = 8960, kPgrPageHeight = 12140;
inline constexpr int32_t kPgrTextLeft = 130;
inline constexpr int32_t kPgrLogoHeight = 640;
inline constexpr int32_t kPgrTitleCharWidth = 134, kPgrTitleLineStep = 201;
inline constexpr int32_t kPgrBodyCharWidth = 112, kPgrBodyLineStep = 168;
// Body lines up to this many characters keep the normal body size.
inline constexpr int32_t kPgrBodyNormalLongest = 80;
// The title block was copied into a 128-byte buffer: longer ones are cut.
inline constexpr std::size_t kPgrTitleMax = 127;

struct PgrHeaderParts {
    std::string_view title;  // before the first blank line; empty without one
    std::string_view body;   // after it
};
PgrHeaderParts split_pgr_header_text(std::string_view text);

struct PgrBodyFont {
    int32_t character_width = kPgrBodyCharWidth;
    int32_t line_step = kPgrBodyLineStep;
};
// Longer lines shrink the characters so that the longest one fits the page.
PgrBodyFont pgr_body_font(int32_t longest_line);

// Where things went on the page (for the tests and the curious).
struct PgrLayout {
    int32_t logo_height = 0;
    int32_t title_top = 0;
    int32_t body_top = 0;
    PgrBodyFont body_font;
    Box image;  // as drawn: one unit smaller than computed each way
};

// Composes the page for `bitmap` and the header text held in the state into
// a new display metafile. An unusable bitmap draws nothing.
PgrLayout draw_pgr_page(const DisplayContext& ctx, TextView& text_view, std::string_view header_text,
                        std::span<const uint8_t> bitmap, const LogoPainter& draw_logo);

}  // namespace quelix
