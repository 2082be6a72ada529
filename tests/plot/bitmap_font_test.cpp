#include "gfx/bitmap_font.h"

#include "support/recording_context.h"

#include <gtest/gtest.h>

#include <string>

namespace quelix {
namespace {

bool ink(const Glyph& g, int column, int row_from_top) {
    const int row = 15 - row_from_top;
    return (g[static_cast<std::size_t>(row * 2 + column / 8)] & (0x80 >> (column % 8))) == 0;
}

int ink_count(const Glyph& g) {
    int n = 0;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) n += ink(g, c, r);
    return n;
}

TEST(BitmapFont, GlyphsKeepTheCellRules) {
    for (int code = 32; code <= 128; ++code) {
        const Glyph& h = horizontal_glyph(static_cast<unsigned char>(code));
        // The two bottom rows stay empty: the baseline sits two rows up.
        for (int c = 0; c < 16; ++c) EXPECT_FALSE(ink(h, c, 14) || ink(h, c, 15)) << code;
        // Printable characters have ink; the blank has none.
        EXPECT_EQ(ink_count(h) == 0, code == 32) << code;
        // The turned glyph is the upright one a quarter turn clockwise.
        const Glyph& v = vertical_glyph(static_cast<unsigned char>(code));
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c) EXPECT_EQ(ink(h, c, r), ink(v, 15 - r, c)) << code;
    }
}

TEST(BitmapFont, OutOfRangeCodesAreTheBox) {
    const Glyph& box = horizontal_glyph(128);
    for (unsigned char code : {0, 9, 13, 31, 128, 200, 255}) EXPECT_EQ(horizontal_glyph(code), box) << int(code);
    EXPECT_NE(horizontal_glyph(127), box);
    // The degree sign sits high in the cell.
    for (int r = 8; r < 16; ++r)
        for (int c = 0; c < 16; ++c) EXPECT_FALSE(ink(horizontal_glyph(127), c, r));
}

TEST(BitmapFont, HorizontalImageRowsAreWholeWords) {
    test::RecordingContext dc;
    draw_bitmap_text(dc, 10, 20, 30, 40, "abc", 0, {1, 2, 3});
    EXPECT_EQ(dc.calls, (std::vector<std::string>{"stretch_mode 1", "stretch_dib 10,20 90x40 from 0,0 48x16 info=48 "
                                                                      "bits=128 rop=cc0020"}));
    const std::vector<uint8_t>& image = dc.images[0];
    EXPECT_EQ(image[4], 48);                   // width in pixels
    EXPECT_EQ(image[40], 3);                   // ink, blue first
    EXPECT_EQ(image[42], 1);
    EXPECT_EQ(image[44], 255);                 // white background
    EXPECT_EQ(image[48 + 6], 255);             // the fourth, padding character is blank
    EXPECT_EQ(image[48 + 8 * 7 + 2], horizontal_glyph('b')[2 * 7]);  // row 7 of b
}

TEST(BitmapFont, TurnedTextPutsTheFirstCharacterOnTop) {
    test::RecordingContext dc;
    draw_bitmap_text(dc, 1000, 20, 100, 150, "Ab", -90, kBlack);
    // The corner is the top-right one: one cell height across, 16 x 32 pixels.
    EXPECT_EQ(dc.calls[1], "stretch_dib 850,20 150x200 from 0,0 16x32 info=48 bits=128 rop=cc0020");
    const std::vector<uint8_t>& bits = dc.images[0];
    for (int row = 0; row < 16; ++row) {
        EXPECT_EQ(bits[48 + row * 4], vertical_glyph('b')[static_cast<std::size_t>(row * 2)]);
        EXPECT_EQ(bits[48 + (16 + row) * 4], vertical_glyph('A')[static_cast<std::size_t>(row * 2)]);
    }
}

TEST(BitmapFont, LongTextsAreDrawnInAbuttingParts) {
    const std::string text(200, 'x');
    test::RecordingContext dc;
    draw_bitmap_text(dc, 0, 0, 10, 20, text, 0, kBlack);
    EXPECT_EQ(dc.calls_starting("stretch_dib"),
              (std::vector<std::string>{"stretch_dib 0,0 1740x20 from 0,0 2784x16 info=48 bits=5568 rop=cc0020",
                                        "stretch_dib 1740,0 260x20 from 0,0 416x16 info=48 bits=832 rop=cc0020"}));
    test::RecordingContext down;
    draw_bitmap_text(down, 500, 0, 10, 20, text, 1, kBlack);
    const auto parts = down.calls_starting("stretch_dib");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[1].substr(0, 24), "stretch_dib 480,870 20x8");
}

}  // namespace
}  // namespace quelix
