/*
 * Checks the BMP run-length codec for 8- and 4-bit bitmaps: rle_encode_row for the exact codes of
 * one row, rle_compress for whole bitmaps with their header changes and fallback, and rle_expand
 * for decoding. Codes are byte pairs. A nonzero count comes with a value to repeat; otherwise a 0
 * comes with an escape: 0 ends a line, 1 ends the bitmap, 2 is a delta followed by two offset
 * bytes, and larger values start a literal of that many pixels, padded to an even byte count. RLE4
 * counts pixels, two per byte, where RLE8 counts bytes. rle_expand returns a positive value on
 * success and -1 on refusal, and a refusal leaves the image unchanged.
 */
#include "bmp_fixture.h"
#include "core/byte_order.h"
#include "image/rle.h"

#include <gtest/gtest.h>

#include <string>

namespace quelix {
namespace {

using Bytes = std::vector<uint8_t>;
using test::make_bitmap;
using test::pixel_at;

// A row of `width` pixels; by default as many as its bytes hold.
Bytes encode(const Bytes& row, RleMode mode, int32_t width = -1) {
    // The default width is one pixel per byte for RLE8 and two for RLE4, so 3 bytes mean 3 or 6
    // pixels.
    if (width < 0) width = static_cast<int32_t>(row.size()) * (mode == kRle8 ? 1 : 2);
    Bytes out;
    rle_encode_row(row, mode, width, out);
    return out;
}

TEST(RleEncodeRow, DescribedSequences) {
    struct Case {
        std::string name;
        Bytes row;
        RleMode mode;
        Bytes codes;
        int32_t width = -1;
    };
    const Bytes run300(300, 0x42);
    // Runs of 1 or 2 stay as run pairs because literal counts of 1 and 2 would be escapes, so a
    // literal needs at least 3. Long runs split at 255 for RLE8 and at 254 pixels for RLE4, an
    // even count, so the next run restarts on a high nibble. 300 bytes of 0x42 give 255 + 45 in
    // RLE8 and 254 + 254 + 92 = 600 pixels in RLE4. With width 5 the last byte carries a single
    // pixel, so {0x11, 0x11, 0x10} becomes 4 pixels of 0x11 and then 1 pixel of 0x10.
    const std::vector<Case> cases = {
        {"worked example", {5, 5, 5, 7, 8, 9, 9}, kRle8, {3, 5, 1, 7, 1, 8, 2, 9, 0, 0}},
        {"300 equal bytes RLE8", run300, kRle8, {255, 0x42, 45, 0x42, 0, 0}},
        {"300 equal bytes RLE4", run300, kRle4, {254, 0x42, 254, 0x42, 92, 0x42, 0, 0}},
        {"3-byte literal RLE8", {1, 2, 3}, kRle8, {0, 3, 1, 2, 3, 0, 0, 0}},
        {"3-byte literal RLE4", {1, 2, 3}, kRle4, {0, 6, 1, 2, 3, 0, 0, 0}},
        {"4-byte literal is not padded", {1, 2, 3, 4}, kRle8, {0, 4, 1, 2, 3, 4, 0, 0}},
        {"lone last byte", {1, 1, 2}, kRle8, {2, 1, 1, 2, 0, 0}},
        {"lone last byte RLE4", {7}, kRle4, {2, 7, 0, 0}},
        {"two-byte literal as pairs RLE4", {1, 2, 3, 3}, kRle4, {2, 1, 2, 2, 4, 3, 0, 0}},
        {"literal stops before a run", {1, 2, 3, 4, 4, 4}, kRle8, {0, 3, 1, 2, 3, 0, 3, 4, 0, 0}},
        {"empty row", {}, kRle8, {0, 0}},
        // A row of odd width: the last byte's low nibble is no pixel.
        {"odd width, run to the end RLE4", {0x11, 0x11, 0x10}, kRle4, {4, 0x11, 1, 0x10, 0, 0}, 5},
        {"odd width, one run RLE4", {0x44, 0x44, 0x44}, kRle4, {5, 0x44, 0, 0}, 5},
        {"odd width, literal to the end RLE4", {1, 2, 3, 4}, kRle4, {0, 6, 1, 2, 3, 0, 1, 4, 0, 0}, 7},
        {"odd width, short literal to the end RLE4", {1, 2, 3}, kRle4, {2, 1, 2, 2, 1, 3, 0, 0}, 5},
        {"odd width RLE8 counts bytes", {1, 2, 3}, kRle8, {0, 3, 1, 2, 3, 0, 0, 0}, 3},
        {"odd width, pairs to the end RLE4", {1, 2}, kRle4, {2, 1, 1, 2, 0, 0}, 3},
        {"one pixel RLE4", {0x70}, kRle4, {1, 0x70, 0, 0}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(encode(c.row, c.mode, c.width), c.codes) << c.name;
}

TEST(RleEncodeRow, LiteralsStopAtTheLimit) {
    // The values i mod 251 never repeat next to each other, so the whole row is literal.
    Bytes row(300);
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i % 251);
    const Bytes out = encode(row, kRle4);
    // A full literal of 127 bytes first, written as 254 pixels, odd so padded.
    ASSERT_GE(out.size(), 2u + 127u + 1u);
    // An RLE4 literal counts pixels in one byte, so 127 bytes, or 254 pixels, is its largest even
    // size; 127 data bytes are odd, hence the zero at 2 + 127, and the next literal starts at 2 +
    // 128.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 254);
    EXPECT_EQ(out[2 + 127], 0);
    EXPECT_EQ(out[2 + 128], 0);
    EXPECT_EQ(out[2 + 129], 254);
}

TEST(RleCompress, RoundTripBothModes) {
    struct Case {
        int bits;
        int32_t width;
    };
    // The widths include odd ones and widths of 300 and 301, which are wider than one run or one
    // literal can hold.
    for (const Case c : {Case{8, 37}, Case{8, 300}, Case{4, 37}, Case{4, 301}}) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, width " + std::to_string(c.width));
        const int32_t colours = 1 << c.bits;
        const Bytes image = make_bitmap(c.width, 9, c.bits, colours, [&](int32_t x, int32_t y) {
            // Runs, literals and single bytes mixed.
            return static_cast<uint32_t>((x / (1 + y % 4) + (x % 7 == 0 ? y : 0)) % colours);
        });
        DibInfo info = parse_dib(image);
        const std::optional<Bytes> packed = rle_compress(image, info);
        ASSERT_TRUE(packed.has_value());
        // rle_compress updates info in place: compression becomes the RLE mode and the file size
        // the packed length, offset 34, the image size, becomes the code bytes after the pixel
        // offset, and the codes end with 0, 1, whose last byte is checked.
        EXPECT_EQ(info.compression, c.bits == 8 ? kBiRle8 : kBiRle4);
        EXPECT_EQ(info.file_size, packed->size());
        EXPECT_EQ(get_le32(&(*packed)[34]), packed->size() - info.bits);
        EXPECT_EQ(packed->back(), 1);  // end of bitmap
        Bytes unpacked = *packed;
        ASSERT_GT(rle_expand(unpacked, info), 0);
        // Expanding resets compression to 0, and because the source rows have zero padding, the
        // decoded pixel area must equal the original byte for byte.
        EXPECT_EQ(info.compression, 0);
        // Same rows, padding zero: the pixel area matches byte for byte.
        const DibInfo original = parse_dib(image);
        EXPECT_TRUE(std::equal(image.begin() + static_cast<std::ptrdiff_t>(original.bits), image.end(),
                               unpacked.begin() + static_cast<std::ptrdiff_t>(info.bits), unpacked.end()));
    }
}

TEST(RleCompress, NoisyRowsFallBackToTheUncompressedBitmap) {
    // "a b c c" repeated codes to 6 bytes per 4: larger than the slack allows.
    const Bytes image = make_bitmap(400, 200, 8, 256, [](int32_t x, int32_t y) {
        // k = 3 maps to 2, so each group of four pixels is a b c c, shifted per row by 3 * (y mod
        // 50).
        const int32_t k = x % 4;
        return static_cast<uint32_t>(k == 3 ? 2 : k) + static_cast<uint32_t>(y % 50) * 3;
    });
    DibInfo info = parse_dib(image);
    EXPECT_FALSE(rle_compress(image, info).has_value());
    // Besides returning no codes, the fallback leaves info's compression at 0.
    EXPECT_EQ(info.compression, 0);
}

TEST(RleCompress, OnlyRleCandidates) {
    for (const int bits : {1, 24}) {
        // 1-bit and 24-bit bitmaps have no RLE form, so rle_compress returns nothing for them.
        const Bytes image = make_bitmap(8, 2, bits, bits == 1 ? 2 : 0, [](int32_t, int32_t) { return 1u; });
        DibInfo info = parse_dib(image);
        EXPECT_FALSE(rle_compress(image, info).has_value()) << bits;
    }
}

// An RLE bitmap of width x height with the given codes after the table.
Bytes rle_bitmap(int32_t width, int32_t height, int bits, const Bytes& codes) {
    Bytes image = make_bmp_image({width, height, bits, 16, 0, 0});
    // 54 header bytes plus 64 bytes for sixteen 4-byte table entries; anything the fixture wrote
    // after that is dropped before the codes are appended.
    image.resize(54 + 64);
    image.insert(image.end(), codes.begin(), codes.end());
    // Offsets 2, 30 and 34 get the file size, the RLE compression, and the code length as the
    // image size.
    put_le32(&image[2], static_cast<uint32_t>(image.size()));
    put_le32(&image[30], bits == 8 ? kBiRle8 : kBiRle4);
    put_le32(&image[34], static_cast<uint32_t>(codes.size()));
    return image;
}

TEST(RleExpand, PublishedFormatBeyondOurEncoder) {
    struct Case {
        std::string name;
        int bits;
        Bytes codes;
        std::vector<Bytes> rows;  // expected indices, top row first
    };
    // Expected rows are listed top first while decoding starts at the bottom row, so the first
    // codes fill rows[1]. In the first case a run of 3 pixels of 0x12 gives 1 2 1, and a literal
    // of 3 pixels from 0x34 0x50 gives 3 4 5. In the delta case, 0, 2, 2, 1 moves 2 right and 1 up
    // from x = 1, so the 9 lands at x = 3 of the top row.
    const std::vector<Case> cases = {
        {"odd RLE4 run and literal", 4, {3, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 1}, {{0, 0, 0, 0, 0, 0}, {1, 2, 1, 3, 4, 5}}},
        {"delta skips pixels and rows", 8, {1, 7, 0, 2, 2, 1, 1, 9, 0, 1}, {{0, 0, 0, 9, 0, 0}, {7, 0, 0, 0, 0, 0}}},
        {"early end of line", 8, {2, 3, 0, 0, 1, 4, 0, 0, 0, 1}, {{4, 0, 0, 0, 0, 0}, {3, 3, 0, 0, 0, 0}}},
        {"early end of bitmap", 8, {6, 5, 0, 1}, {{0, 0, 0, 0, 0, 0}, {5, 5, 5, 5, 5, 5}}},
        {"input ends between codes", 8, {6, 5, 0, 0, 2, 1}, {{1, 1, 0, 0, 0, 0}, {5, 5, 5, 5, 5, 5}}},
        {"odd RLE8 literal skips a pad byte", 8, {0, 3, 1, 2, 3, 0, 1, 4, 0, 1}, {{0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 0, 0}}},
        {"delta to just past the last row ends", 8, {6, 1, 0, 0, 6, 2, 0, 2, 0, 1}, {{2, 2, 2, 2, 2, 2}, {1, 1, 1, 1, 1, 1}}},
    };
    for (const Case& c : cases) {
        Bytes image = rle_bitmap(6, 2, c.bits, c.codes);
        DibInfo info = parse_dib(image);
        // An invalid value of 0 shows that the header itself is well formed, so the outcome
        // depends on the codes alone.
        ASSERT_EQ(info.invalid, 0) << c.name;
        ASSERT_GT(rle_expand(image, info), 0) << c.name;
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(pixel_at(image, x, y), c.rows[y][x]) << c.name << " " << x << "," << y;
    }
}

TEST(RleExpand, CodesIntoTheRowPaddingAreKeptOutOfIt) {
    // A run of 8 covers the 6 pixels and the 2 padding bytes of the stored row; the run is
    // accepted, but the padding stays zero.
    Bytes image = rle_bitmap(6, 1, 8, {8, 5, 0, 1});
    DibInfo info = parse_dib(image);
    ASSERT_GT(rle_expand(image, info), 0);
    EXPECT_EQ(Bytes(image.begin() + static_cast<std::ptrdiff_t>(info.bits), image.end()), (Bytes{5, 5, 5, 5, 5, 5, 0, 0}));
}

TEST(RleExpand, CorruptCodesAreRefused) {
    struct Case {
        std::string name;
        int bits;
        Bytes codes;
    };
    // A missing end of line means a run of 8 fills the row and another run follows without 0, 0.
    // The delta cases move 5 rows up, 3 rows up from the bottom row, or 9 pixels right, and each
    // of these leaves the 6 by 2 image.
    const std::vector<Case> cases = {
        // Rows of width 6 are stored in 8 bytes (RLE4: 4 bytes, 8 pixels).
        {"run past the row end", 8, {9, 1, 0, 1}},
        {"missing end of line", 8, {8, 1, 1, 1, 0, 1}},
        {"literal past the row end", 8, {0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}},
        {"RLE4 run past the row end", 4, {9, 0x11, 0, 1}},
        {"delta leaves the image", 8, {0, 2, 0, 5, 0, 1}},
        {"delta past the last row", 8, {0, 2, 1, 3, 0, 1}},
        {"delta past the row end", 8, {0, 2, 9, 0, 0, 1}},
        {"input ends in a literal", 8, {0, 4, 1, 2}},
        {"input ends in a delta", 8, {0, 2, 1}},
        {"input ends in a run", 8, {3}},
    };
    for (const Case& c : cases) {
        Bytes image = rle_bitmap(6, 2, c.bits, c.codes);
        const Bytes before = image;
        DibInfo info = parse_dib(image);
        ASSERT_EQ(info.invalid, 0) << c.name;
        // Each case must return -1 and leave every byte as it was, headers included.
        EXPECT_EQ(rle_expand(image, info), -1) << c.name;
        EXPECT_EQ(image, before) << c.name;
    }
}

}  // namespace
}  // namespace quelix
