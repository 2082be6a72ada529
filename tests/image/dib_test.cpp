/*
 * Tests `parse_dib` and the 4-bit/8-bit depth conversions on bitmaps built by `make_bitmap`. Each
 * damage in the refusal table works on a fresh sample. The depth tests parse first, then check
 * both the returned `DibInfo` and the raw header bytes.
 */
#include "bmp_fixture.h"
#include "core/byte_order.h"
#include "image/dib.h"
#include "image/dib_depth.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quelix {
namespace {

using test::make_bitmap;
using test::pixel_at;

// Five by three with 20 colours and values 0 to 6. Rows are 5 bytes padded to 8, and pixels start
// at 54 + 20 × 4 = 134.
std::vector<uint8_t> sample_8bit() {
    return make_bitmap(5, 3, 8, 20, [](int32_t x, int32_t y) { return static_cast<uint32_t>(x + y); });
}

TEST(ParseDib, ReadsInfoHeader) {
    const std::vector<uint8_t> image = sample_8bit();
    const DibInfo d = parse_dib(image);
    EXPECT_EQ(d.invalid, 0);
    EXPECT_EQ(d.rle_candidate, 1);
    EXPECT_EQ(d.bit_count, 8);
    EXPECT_EQ(d.colours, 20);
    EXPECT_EQ(d.width, 5);
    EXPECT_EQ(d.height, 3);
    EXPECT_EQ(d.row_bytes, 5);
    EXPECT_EQ(d.stride, 8);
    EXPECT_EQ(d.file_size, image.size());
    EXPECT_EQ(d.palette, 54u);
    EXPECT_EQ(d.bits, 54u + 80u);
    EXPECT_EQ(d.compression, 0);
    EXPECT_TRUE(d.canonical());
}

TEST(ParseDib, RowSizesAndTableSizeByBitCount) {
    struct Case {
        int bits;
        int32_t width;
        int32_t row_bytes;
        int32_t stride;
        int32_t colours;
    };
    // 1 bit × 10 = 2 bytes, padded to 4. 4 bits × 5 = 20 bits, 3 bytes, padded to 4. 1278 bytes
    // pad to 1280, and 9 bytes pad to 12.
    for (const Case c : {Case{1, 10, 2, 4, 2}, Case{4, 5, 3, 4, 16}, Case{8, 1278, 1278, 1280, 256},
                         Case{24, 3, 9, 12, 0}}) {
        std::vector<uint8_t> image = make_bitmap(c.width, 2, c.bits, c.colours, [](int32_t, int32_t) { return 0u; });
        put_le32(&image[46], 0);  // biClrUsed 0: the full table for the bit count
        const DibInfo d = parse_dib(image);
        SCOPED_TRACE(c.bits);
        EXPECT_EQ(d.invalid, 0);
        EXPECT_EQ(d.row_bytes, c.row_bytes);
        EXPECT_EQ(d.stride, c.stride);
        EXPECT_EQ(d.colours, c.colours);
        EXPECT_EQ(d.rle_candidate, c.bits == 4 || c.bits == 8 ? 1 : 0);
    }
}

TEST(ParseDib, CoreHeader) {
    // 12-byte header, 4 bits, 3-byte colour table entries.
    std::vector<uint8_t> image(14 + 12 + 16 * 3 + 4 * 2, 0);
    image[0] = 'B';
    image[1] = 'M';
    put_le32(&image[2], static_cast<uint32_t>(image.size()));
    // Pixels follow 14 + 12 header bytes and 16 three-byte entries. A 7-pixel 4-bit row is 4
    // bytes, so two rows add 8.
    put_le32(&image[10], 14 + 12 + 48);
    put_le32(&image[14], 12);
    put_le16(&image[18], 7);
    put_le16(&image[20], 2);
    put_le16(&image[22], 1);
    put_le16(&image[24], 4);
    const DibInfo d = parse_dib(image);
    EXPECT_EQ(d.invalid, 0);
    EXPECT_EQ(d.width, 7);
    EXPECT_EQ(d.height, 2);
    EXPECT_EQ(d.bit_count, 4);
    EXPECT_EQ(d.colours, 16);
    EXPECT_EQ(d.palette_entry, 3u);
    // A core-header bitmap is neither an RLE candidate nor canonical, even at 4 bits.
    EXPECT_EQ(d.rle_candidate, 0);
    EXPECT_FALSE(d.canonical());
}

TEST(ParseDib, TopDownRowsAreFlagged) {
    std::vector<uint8_t> image = sample_8bit();
    // Offset 22 is biHeight. Top-down rows rule out both RLE and the canonical form.
    put_le32(&image[22], static_cast<uint32_t>(-3));
    const DibInfo d = parse_dib(image);
    EXPECT_EQ(d.invalid, 0);
    EXPECT_EQ(d.height, 3);
    EXPECT_EQ(d.top_down, 1);
    EXPECT_EQ(d.rle_candidate, 0);
    EXPECT_FALSE(d.canonical());
}

TEST(ParseDib, RefusesWhatDoesNotFitOrMakesNoSense) {
    struct Case {
        std::string name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // The offsets used are 10 pixel offset, 14 biSize, 18 width, 22 height, 26 planes, 28 bit
    // count, 30 compression, 34 image size, 38/42 density, 46 colours used and 50 important. For
    // example, 25 colours need 100 bytes from 54, which overruns the pixels at 134.
    const std::vector<Case> cases = {
        {"empty", [](auto& b) { b.clear(); }},
        {"signature", [](auto& b) { b[1] = 'm'; }},
        {"cut in the info header", [](auto& b) { b.resize(40); }},
        {"header size 0", [](auto& b) { put_le32(&b[14], 0); }},
        {"header size 24", [](auto& b) { put_le32(&b[14], 24); }},
        {"header size 66", [](auto& b) { put_le32(&b[14], 66); }},
        {"header size beyond the data", [](auto& b) { put_le32(&b[14], 0x4000000); }},
        {"width 0", [](auto& b) { put_le32(&b[18], 0); }},
        {"negative width", [](auto& b) { put_le32(&b[18], static_cast<uint32_t>(-5)); }},
        {"height 0", [](auto& b) { put_le32(&b[22], 0); }},
        {"huge width and height", [](auto& b) { put_le32(&b[18], 65536); put_le32(&b[22], 65536); }},
        {"planes 0", [](auto& b) { put_le16(&b[26], 0); }},
        {"bit count 0", [](auto& b) { put_le16(&b[28], 0); }},
        {"bit count 7", [](auto& b) { put_le16(&b[28], 7); }},
        {"bit count 30000", [](auto& b) { put_le16(&b[28], 30000); }},
        {"unknown compression", [](auto& b) { put_le32(&b[30], 0x7fffffff); }},
        {"RLE4 code on 8 bits", [](auto& b) { put_le32(&b[30], 2); }},
        {"top-down RLE", [](auto& b) { put_le32(&b[30], 1); put_le32(&b[22], static_cast<uint32_t>(-3)); }},
        {"image size beyond the data", [](auto& b) { put_le32(&b[34], 0x7eeeeeee); }},
        {"absurd density", [](auto& b) { put_le32(&b[38], 30000000); }},
        {"negative density", [](auto& b) { put_le32(&b[42], static_cast<uint32_t>(-10000)); }},
        {"colour count beyond the data", [](auto& b) { put_le32(&b[46], 0x7fffffff); }},
        {"colour table over the pixels", [](auto& b) { put_le32(&b[46], 25); }},
        {"important colours beyond the table", [](auto& b) { put_le32(&b[50], 0x7fffffff); }},
        {"pixel offset 0", [](auto& b) { put_le32(&b[10], 0); }},
        {"pixel offset past the end", [](auto& b) { put_le32(&b[10], static_cast<uint32_t>(b.size() + 1)); }},
        {"pixel offset negative", [](auto& b) { put_le32(&b[10], 0xffffffff); }},
        {"rows cut short", [](auto& b) { b.resize(b.size() - 1); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = sample_8bit();
        c.damage(image);
        EXPECT_EQ(parse_dib(image).invalid, 1) << c.name;
    }
}

TEST(ReduceTo4Bit, SixteenValuesBecomeFourBits) {
    // Values 100..115 in use; entry of old index v must land at its rank.
    // Width 8 has no row padding, whose zero bytes would count as a value.
    std::vector<uint8_t> image = make_bitmap(
        8, 3, 8, 256, [](int32_t x, int32_t y) { return 100u + static_cast<uint32_t>((x + 8 * y) % 16); });
    DibInfo info = parse_dib(image);
    // Works in place, updates `info` to the new layout and returns the new byte length.
    const uint32_t length = reduce_to_4bit(image, info);
    ASSERT_EQ(info.invalid, 0);
    EXPECT_EQ(length, image.size());
    EXPECT_EQ(info.bit_count, 4);
    EXPECT_EQ(info.colours, 16);
    // Offset 50, the important colour count, becomes 16.
    EXPECT_EQ(get_le32(&image[50]), 16u);
    EXPECT_EQ(info.stride, 4);
    // The palette ends at 54 + 64. Three 4-byte rows then give a length of 130.
    EXPECT_EQ(info.bits, 54u + 64u);
    EXPECT_EQ(length, 54u + 64u + 4u * 3u);
    // New entry i must hold old entry 100 + i. The fixture's palette gives entry v red 255 - v and
    // blue 7v, mod 256.
    for (int i = 0; i < 16; ++i) {
        const Bgr c = dib_palette_colour(image, info, i);
        EXPECT_EQ(c.r, static_cast<uint8_t>(255 - (100 + i))) << i;
        EXPECT_EQ(c.b, static_cast<uint8_t>((100 + i) * 7)) << i;
    }
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(pixel_at(image, x, y), static_cast<uint32_t>((x + 8 * y) % 16));
}

TEST(ReduceTo4Bit, ZeroPaddingCountsAsAValue) {
    // Width 1278 leaves two zero padding bytes per row: with 16 other values
    // in use that is 17, so the bitmap stays 8-bit.
    std::vector<uint8_t> image =
        make_bitmap(1278, 2, 8, 256, [](int32_t x, int32_t) { return 1u + static_cast<uint32_t>(x % 16); });
    const std::vector<uint8_t> before = image;
    DibInfo info = parse_dib(image);
    // Refusal keeps the bytes, the 8-bit info and the length.
    EXPECT_EQ(reduce_to_4bit(image, info), before.size());
    EXPECT_EQ(image, before);
    EXPECT_EQ(info.bit_count, 8);
}

TEST(ReduceTo4Bit, LeavesOtherBitmapsAlone) {
    std::vector<uint8_t> image = make_bitmap(4, 4, 24, 0, [](int32_t x, int32_t) { return static_cast<uint32_t>(x); });
    const std::vector<uint8_t> before = image;
    DibInfo info = parse_dib(image);
    EXPECT_EQ(reduce_to_4bit(image, info), before.size());
    EXPECT_EQ(image, before);
}

TEST(ExpandTo8Bit, FourBitKeepsColoursAndMovesPixels) {
    std::vector<uint8_t> image =
        make_bitmap(5, 2, 4, 16, [](int32_t x, int32_t y) { return static_cast<uint32_t>((x * 3 + y) % 16); });
    const std::vector<uint8_t> before = image;
    const DibInfo old_info = parse_dib(before);
    ASSERT_EQ(expand_to_8bit(image), 0);
    const DibInfo info = parse_dib(image);
    ASSERT_EQ(info.invalid, 0);
    // The table grows to 256 four-byte entries, so pixels move 960 bytes later.
    const std::size_t growth = (256 - 16) * 4;
    EXPECT_EQ(info.bit_count, 8);
    EXPECT_EQ(info.bits, old_info.bits + growth);
    EXPECT_EQ(get_le32(&image[46]), 16u);  // biClrUsed keeps its value
    EXPECT_EQ(info.file_size, image.size());
    EXPECT_TRUE(std::equal(before.begin() + 54, before.begin() + 54 + 64, image.begin() + 54));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(pixel_at(image, x, y), static_cast<uint32_t>((x * 3 + y) % 16));
}

TEST(ExpandTo8Bit, OneBitWidthTenGivesTwelveByteRows) {
    std::vector<uint8_t> image =
        make_bitmap(10, 3, 1, 2, [](int32_t x, int32_t y) { return static_cast<uint32_t>((x + y) % 2); });
    ASSERT_EQ(expand_to_8bit(image), 0);
    const DibInfo info = parse_dib(image);
    EXPECT_EQ(info.stride, 12);
    for (int32_t row = 0; row < 3; ++row) {
        // Rows are stored bottom-up, so stored row 0 is y = 2, and bytes 10 and 11 are padding.
        const uint8_t* p = image.data() + info.bits + 12 * row;
        const int32_t y = 2 - row;
        for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(p[x], (x + y) % 2);
        EXPECT_EQ(p[10], 0);
        EXPECT_EQ(p[11], 0);
    }
}

TEST(ExpandTo8Bit, OtherDepthsUnchangedAndBadInputRefused) {
    std::vector<uint8_t> image = sample_8bit();
    const std::vector<uint8_t> before = image;
    EXPECT_EQ(expand_to_8bit(image), 0);
    EXPECT_EQ(image, before);
    std::vector<uint8_t> broken = make_bitmap(5, 2, 4, 16, [](int32_t, int32_t) { return 0u; });
    // Cut by one byte, the bitmap is refused with 1.
    broken.resize(broken.size() - 1);
    EXPECT_EQ(expand_to_8bit(broken), 1);
}

}  // namespace
}  // namespace quelix
