/*
 * Checks png_to_bmp, which turns a PNG into a bitmap in place, and bmp_to_png, called here with
 * one vector as both source and destination. Both return 0 on success and 1 on refusal, and a
 * refusal leaves the vector as it was. Input PNGs of each colour type and depth come from the
 * libpng fixture, and the expected bitmap bytes are written out in BMP order: blue, green, red,
 * bottom row first. Written PNGs are checked through IHDR bytes at fixed offsets and through the
 * order of their chunks, then decoded again and compared pixel by pixel with the source bitmap.
 */
#include "bmp_fixture.h"
#include "core/byte_order.h"
#include "image/dib.h"
#include "image/png_codec.h"
#include "png_fixture.h"
#include "support/png_chunks.h"

#include <gtest/gtest.h>

namespace quelix {
namespace {

using Bytes = std::vector<uint8_t>;
using test::make_bitmap;
using test::make_png;
using test::pixel_at;
using test::png_shape;
using test::PngShape;

// Pixel bytes of the top row of a 24-bit BMP, blue-green-red.
Bytes top_row(const Bytes& bmp, std::size_t count) {
    const DibInfo info = parse_dib(bmp);
    // Rows are stored bottom-up, so the top row is the last one, (height - 1) * stride bytes past
    // the pixel data offset; this holds only for a positive height.
    const auto* row = bmp.data() + info.bits + static_cast<std::size_t>(info.height - 1) * info.stride;
    return Bytes(row, row + count);
}

TEST(PngToBmp, AlphaIsCompositedOverGrey) {
    // Three RGBA pixels with alpha 128, 0 and 255. Over grey 64 the first gives red (200*128 +
    // 64*127)/255 = 132.3, so 132, green 82.1, so 82, and blue 31.9, so 32, each rounded to the
    // nearest value; alpha 0 gives plain 64 and alpha 255 gives the colour itself.
    PngShape shape = png_shape(3, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {{200, 100, 0, 128, 1, 2, 3, 0, 10, 20, 30, 255}});
    Bytes bytes = make_png(shape);
    ASSERT_EQ(png_to_bmp(bytes), 0);
    const DibInfo info = parse_dib(bytes);
    ASSERT_EQ(info.invalid, 0);
    EXPECT_EQ(info.bit_count, 24);
    EXPECT_EQ(top_row(bytes, 9), (Bytes{32, 82, 132, 64, 64, 64, 30, 20, 10}));
}

TEST(PngToBmp, SixteenBitSamplesKeepTheirHighByte) {
    // Red 0x1234, green 0x5678, blue 0x9abc: their high bytes 0x12, 0x56 and 0x9a come out in
    // blue-green-red order.
    PngShape shape = png_shape(1, 1, PNG_COLOR_TYPE_RGB, 16, {{0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc}});
    Bytes bytes = make_png(shape);
    ASSERT_EQ(png_to_bmp(bytes), 0);
    EXPECT_EQ(top_row(bytes, 3), (Bytes{0x9a, 0x56, 0x12}));
}

TEST(PngToBmp, OneBitGreyBecomesBlackAndWhiteRgb) {
    // Row 0 reads 1010 0000 01, so x = 0 and x = 9 are white and x = 1 and x = 8 are black; the
    // result is 24-bit with no table.
    PngShape shape = png_shape(10, 2, PNG_COLOR_TYPE_GRAY, 1, {{0xa0, 0x40}, {0xff, 0xc0}});
    Bytes bytes = make_png(shape);
    ASSERT_EQ(png_to_bmp(bytes), 0);
    const DibInfo info = parse_dib(bytes);
    EXPECT_EQ(info.bit_count, 24);
    EXPECT_EQ(info.colours, 0);
    EXPECT_EQ(pixel_at(bytes, 0, 0), 0xffffffu);
    EXPECT_EQ(pixel_at(bytes, 1, 0), 0u);
    EXPECT_EQ(pixel_at(bytes, 9, 0), 0xffffffu);
    EXPECT_EQ(pixel_at(bytes, 8, 0), 0u);
    EXPECT_EQ(pixel_at(bytes, 9, 1), 0xffffffu);
}

TEST(PngToBmp, LowDepthGreyTransparencyIsComposited) {
    PngShape shape = png_shape(2, 1, PNG_COLOR_TYPE_GRAY, 2, {{0x70}});  // values 1 and 3
    shape.grey_trns = true;
    // Value 1 of a 2-bit grey scales to 1 * 85 = 0x55, while value 3 matches the transparent key
    // and is composited over grey 64 as alpha 0 would be.
    shape.grey_trns_value = 3;
    Bytes bytes = make_png(shape);
    ASSERT_EQ(png_to_bmp(bytes), 0);
    EXPECT_EQ(top_row(bytes, 6), (Bytes{0x55, 0x55, 0x55, 64, 64, 64}));
}

TEST(PngToBmp, FourBitPaletteOfWidthFiveKeepsDepthAndPalette) {
    // At 4 bits with width 5, row 0 holds indices 0 to 4 and row 1 holds five 5s, each row
    // followed by a zero nibble.
    PngShape shape = png_shape(5, 2, PNG_COLOR_TYPE_PALETTE, 4, {{0x01, 0x23, 0x40}, {0x55, 0x55, 0x50}});
    for (int i = 0; i < 6; ++i)
        shape.palette.push_back({static_cast<uint8_t>(i * 40), static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i)});
    shape.trns = {0, 0, 0};  // ignored for palette images
    Bytes bytes = make_png(shape);
    ASSERT_EQ(png_to_bmp(bytes), 0);
    const DibInfo info = parse_dib(bytes);
    ASSERT_EQ(info.invalid, 0);
    EXPECT_EQ(info.bit_count, 4);
    // Five pixels at 4 bits fill 3 bytes, padded to 4; the table keeps just the 6 PNG entries, and
    // offset 46, the colours used, records the same count.
    EXPECT_EQ(info.stride, 4);
    EXPECT_EQ(info.colours, 6);
    EXPECT_EQ(get_le32(&bytes[46]), 6u);
    const Bgr c = dib_palette_colour(bytes, info, 5);
    // Entry 5 is RGB (200, 5, 250), stored blue first.
    EXPECT_EQ((std::array<uint8_t, 3>{c.b, c.g, c.r}), (std::array<uint8_t, 3>{250, 5, 200}));
    // Bottom row first: the PNG's second row.
    EXPECT_EQ(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(info.bits), bytes.end()),
              (Bytes{0x55, 0x55, 0x50, 0, 0x01, 0x23, 0x40, 0}));
}

TEST(PngToBmp, TwoBitPaletteWidensToFourBits) {
    // 0x1b is 00 01 10 11 and 0x80 starts with 10, giving indices 0 1 2 3 2; bitmaps have no 2-bit
    // depth, so the result is 4-bit with the same colours and indices.
    PngShape shape = png_shape(5, 1, PNG_COLOR_TYPE_PALETTE, 2, {{0x1b, 0x80}});  // 0 1 2 3 2
    shape.palette = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}};
    Bytes bytes = make_png(shape);
    ASSERT_EQ(png_to_bmp(bytes), 0);
    const DibInfo info = parse_dib(bytes);
    EXPECT_EQ(info.bit_count, 4);
    EXPECT_EQ(info.colours, 4);
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(pixel_at(bytes, x, 0), static_cast<uint32_t>(x == 4 ? 2 : x));
}

TEST(PngToBmp, BadInputIsRefusedAndLeftAlone) {
    PngShape good = png_shape(4, 4, PNG_COLOR_TYPE_GRAY, 8, std::vector<Bytes>(4, Bytes(4, 9)));
    const Bytes png = make_png(good);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes crc = png;
    // IHDR data runs from byte 16 to 28 and its CRC from 29 to 32, so this flips a bit of the
    // stored checksum.
    crc[30] ^= 1;  // inside IHDR
    Bytes data = png;
    data[data.size() - 20] ^= 0x55;  // inside IDAT
    // 70000 one-bit pixels fill 8750 bytes per row; libpng writes this file, as the next line
    // checks, but png_to_bmp must refuse it.
    const Bytes wide = make_png(png_shape(70000, 1, PNG_COLOR_TYPE_GRAY, 1, {Bytes(8750, 0)}));
    ASSERT_FALSE(wide.empty());
    for (const Case& c : {Case{"not a PNG", {'B', 'M', 0, 0, 0, 0, 0, 0, 0}}, Case{"signature only", Bytes(png.begin(), png.begin() + 8)},
                          Case{"cut short", Bytes(png.begin(), png.end() - 30)}, Case{"header CRC", crc},
                          Case{"image data", data}, Case{"wider than we take", wide}}) {
        Bytes bytes = c.bytes;
        EXPECT_EQ(png_to_bmp(bytes), 1) << c.name;
        EXPECT_EQ(bytes, c.bytes) << c.name;
    }
}

TEST(BmpToPng, TwentyFourBitRoundTrip) {
    const Bytes image = make_bitmap(7, 5, 24, 0, [](int32_t x, int32_t y) {
        return static_cast<uint32_t>(x * 0x102030 + y * 0x050607);
    });
    Bytes bytes = image;
    // The PNG replaces the bitmap in the same vector. IHDR data starts at byte 16, after the
    // 8-byte signature and the chunk's length and type, so width and height fill bytes 16 to 23
    // and byte 25 is the colour type.
    ASSERT_EQ(bmp_to_png(bytes, bytes), 0);
    EXPECT_EQ(bytes[24], 8);  // IHDR bit depth
    EXPECT_EQ(bytes[25], PNG_COLOR_TYPE_RGB);
    ASSERT_EQ(png_to_bmp(bytes), 0);
    // PNG is lossless, so every pixel must match exactly.
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x) EXPECT_EQ(pixel_at(bytes, x, y), pixel_at(image, x, y));
}

TEST(BmpToPng, PaletteBitmapsKeepTheirDepth) {
    for (const int bits : {1, 4, 8}) {
        const int32_t colours = 1 << bits;
        const Bytes image = make_bitmap(11, 3, bits, colours, [&](int32_t x, int32_t y) {
            return static_cast<uint32_t>((x + 3 * y) % colours);
        });
        Bytes bytes = image;
        ASSERT_EQ(bmp_to_png(bytes, bytes), 0) << bits;
        // The depth stays 1, 4 or 8 with a palette colour type; after decoding, pixel_at compares
        // indices, which must match the source's.
        EXPECT_EQ(bytes[24], bits);
        EXPECT_EQ(bytes[25], PNG_COLOR_TYPE_PALETTE);
        // PLTE follows the 13-byte IHDR: its length is 3 per entry.
        EXPECT_EQ(static_cast<uint32_t>(bytes[33] << 24 | bytes[34] << 16 | bytes[35] << 8 | bytes[36]),
                  static_cast<uint32_t>(3 * colours));
        ASSERT_EQ(png_to_bmp(bytes), 0);
        const DibInfo info = parse_dib(bytes);
        EXPECT_EQ(info.bit_count, bits);
        EXPECT_EQ(info.colours, colours);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 11; ++x) EXPECT_EQ(pixel_at(bytes, x, y), pixel_at(image, x, y));
    }
}

// The chunk types of a PNG in order, with the data of its tEXt chunks.
std::vector<std::string> chunks_of(const Bytes& png) {
    std::vector<std::string> chunks;
    for (const test::PngChunk& chunk : test::png_chunks(png))
        chunks.push_back(chunk.type == "tEXt" ? chunk.type + chunk.data : chunk.type);
    return chunks;
}

TEST(BmpToPng, TextsGoBeforeTheImageDataAndChangeNothingElse) {
    const Bytes image =
        make_bitmap(9, 4, 4, 16, [](int32_t x, int32_t y) { return static_cast<uint32_t>((x + y) % 16); });
    Bytes plain = image, with_texts = image;
    ASSERT_EQ(bmp_to_png(plain, plain), 0);
    const std::vector<PngText> texts{{"Source", "5862A, 348320, V2.13"}, {"Software", "Quelix 1.0.0"}};
    // The designated initialiser asks for picture content with the two texts and no stop callback.
    ASSERT_EQ(bmp_to_png(with_texts, with_texts, {.content = PngContent::picture, .texts = texts, .stop = {}}), 0);
    // Without texts the 4-bit bitmap writes just these chunks; with texts, the tEXt chunks sit
    // between PLTE and IDAT in the order given.
    EXPECT_EQ(chunks_of(plain), (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
    EXPECT_EQ(chunks_of(with_texts),
              (std::vector<std::string>{"IHDR", "PLTE", std::string("tEXtSource\0" "5862A, 348320, V2.13", 31),
                                        std::string("tEXtSoftware\0Quelix 1.0.0", 25), "IDAT", "IEND"}));
    // The texts change no pixel: decoding gives back the source indices.
    ASSERT_EQ(png_to_bmp(with_texts), 0);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 9; ++x) EXPECT_EQ(pixel_at(with_texts, x, y), pixel_at(image, x, y));
}

TEST(BmpToPng, RefusesWhatPngCannotHold) {
    Bytes rle = make_bitmap(4, 4, 8, 4, [](int32_t, int32_t) { return 1u; });
    // Offset 30 is the compression field, set to RLE8 while the pixel bytes stay as they were.
    put_le32(&rle[30], kBiRle8);
    Bytes broken = make_bitmap(4, 4, 24, 0, [](int32_t, int32_t) { return 1u; });
    broken.resize(broken.size() - 2);
    // Each bitmap is copied into the loop variable, and a refusal must leave that copy unchanged.
    for (Bytes bytes : {rle, broken, Bytes{}}) {
        const Bytes before = bytes;
        EXPECT_EQ(bmp_to_png(bytes, bytes), 1);
        EXPECT_EQ(bytes, before);
    }
}

// The user's stop is asked after every row: the encoding ends there and the
// bitmap stays as it was, its red and blue in place.
TEST(BmpToPng, AStopEndsTheEncodingAndLeavesTheBitmap) {
    const Bytes image =
        make_bitmap(9, 20, 24, 0, [](int32_t x, int32_t y) { return static_cast<uint32_t>(x * 40 + y); });
    Bytes bytes = image;
    int rows = 0;
    const PngWriteOptions stop_after_five{
        .content = PngContent::picture, .texts = {}, .stop = [&rows] { return ++rows > 5; }};
    // The callback first returns true on its 6th call, after five of the 20 rows, and rows ending
    // at 6 shows it is not called again.
    EXPECT_EQ(bmp_to_png(bytes, bytes, stop_after_five), 1);
    EXPECT_EQ(rows, 6);
    EXPECT_EQ(bytes, image);
}

}  // namespace
}  // namespace quelix
