// The built-in 16 x 16 bitmap font: every text in a graphics document is
// drawn as one stretched one-bit bitmap, so it looks alike everywhere and
// scales with the picture.
#pragma once

#include "gfx/draw_context.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace quelix {

// 16 rows of 2 bytes, bottom row first, leftmost pixel in the high bit;
// 0 bits are ink.
using Glyph = std::array<uint8_t, 32>;
inline constexpr int kGlyphSize = 16;  // pixels across and down a cell
// Upright ink fills rows 0-13 of a cell from the top: where a baseline sits.
inline constexpr int kGlyphBaseline = 14;

inline constexpr unsigned char kFirstGlyph = 32;
inline constexpr unsigned char kDegreeGlyph = 127;
inline constexpr unsigned char kBoxGlyph = 128;

// Upright glyphs, and the same turned a quarter turn clockwise. Codes
// outside 32-127 give the hollow box.
const Glyph& horizontal_glyph(unsigned char code);
const Glyph& vertical_glyph(unsigned char code);

// Room for one text image; longer texts are drawn in parts.
inline constexpr std::size_t kGlyphBufferSize = 5600;

// Draws `text` in cells w logical units along the text and h across it,
// starting at (x, y), the corner where the text begins at the tops of its
// characters: the top-left corner for orientation 0 (horizontal), the
// top-right for any other value (the text runs down the page, the tops of
// its characters to the right). So turned text covers exactly the upright
// text's rectangle turned about that corner. The ink is the colour of the
// glyphs; the background is white.
void draw_bitmap_text(DrawContext& dc, int32_t x, int32_t y, int32_t w, int32_t h, std::string_view text,
                      int32_t orientation, Colour ink);

// The characters of such a text that fall on `page` (right and bottom edges
// excluded): the first and how many. They follow each other, so the rest
// of the text costs nothing.
struct CharacterRun {
    std::size_t first = 0, count = 0;
};
CharacterRun characters_on_page(int32_t x, int32_t y, int32_t w, int32_t h, std::size_t n, int32_t orientation,
                                const Rect& page);

// draw_bitmap_text for the characters on `page`, at most `limit` of them;
// returns how many were drawn.
std::size_t draw_bitmap_text_on_page(DrawContext& dc, int32_t x, int32_t y, int32_t w, int32_t h, std::string_view text,
                                     int32_t orientation, Colour ink, const Rect& page, std::size_t limit);

// How many characters of cell width w fit along the page's diagonal, plus
// one: no line of text across the page shows more.
std::size_t label_character_budget(int32_t w, int32_t page_width, int32_t page_height);

}  // namespace quelix
