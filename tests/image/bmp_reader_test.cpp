/*
 * Tests prepare_loaded_bitmap, which either refuses a bitmap file or turns it into a canonical,
 * uncompressed one with a 40-byte info header. RawBitmap writes any header size, masks, colour
 * table and rows byte by byte, so headers and layouts that make_bitmap never produces can be fed
 * to the loader. loaded() runs the loader and checks each accepted result: it must be canonical,
 * BI_RGB, and have a file size field equal to its length. The results are then read back with
 * pixel_at, which counts rows from the top.
 */
#include "bmp_fixture.h"
#include "core/byte_order.h"
#include "image/bmp_reader.h"
#include "image/dib.h"
#include "image/rle.h"

#include <gtest/gtest.h>

#include <string>

namespace quelix {
namespace {

using Bytes = std::vector<uint8_t>;
using test::make_bitmap;
using test::pixel_at;

// A bitmap file with any header size and layout, built byte by byte.
struct RawBitmap {
    // Holds the fields of a bitmap file; table and pixels are filled in by the test before build()
    // is called.
    RawBitmap(uint32_t header, int32_t w, int32_t h, int bit_count, uint32_t compression_code = 0, Bytes mask_bytes = {})
        : header_size(header), width(w), height(h), bits(bit_count), compression(compression_code),
          masks(std::move(mask_bytes)) {}

    uint32_t header_size;
    int32_t width;
    int32_t height;
    int bits;
    uint32_t compression;
    Bytes masks;    // bit-field masks after a 40-byte header
    Bytes table;    // colour table bytes
    Bytes pixels;   // stored rows

    // The 14-byte file header comes first. A 12-byte core header takes 16-bit width and height at
    // offsets 18 and 20; longer headers take 32-bit values at 18 and 22. A negative height is
    // therefore stored as its two's complement. Compression is written only for headers longer
    // than 35 bytes.
    Bytes build() const {
        Bytes b(14 + header_size, 0);
        b[0] = 'B';
        b[1] = 'M';
        if (header_size == 12) {
            put_le16(&b[18], static_cast<uint16_t>(width));
            put_le16(&b[20], static_cast<uint16_t>(height));
            put_le16(&b[22], 1);
            put_le16(&b[24], static_cast<uint16_t>(bits));
        } else {
            put_le32(&b[18], static_cast<uint32_t>(width));
            put_le32(&b[22], static_cast<uint32_t>(height));
            put_le16(&b[26], 1);
            put_le16(&b[28], static_cast<uint16_t>(bits));
            if (header_size > 35) put_le32(&b[30], compression);
        }
        put_le32(&b[14], header_size);
        b.insert(b.end(), masks.begin(), masks.end());
        b.insert(b.end(), table.begin(), table.end());
        // The pixel offset is written after the masks and the table have been appended, so it
        // points just past them.
        put_le32(&b[10], static_cast<uint32_t>(b.size()));
        b.insert(b.end(), pixels.begin(), pixels.end());
        // The file size field is written last and covers the whole file, rows included.
        put_le32(&b[2], static_cast<uint32_t>(b.size()));
        return b;
    }
};

// Packs each value as four little-endian bytes. The tests use it for bit-field masks and for
// 4-byte colour table entries.
Bytes le32s(std::initializer_list<uint32_t> values) {
    Bytes out;
    for (const uint32_t v : values) {
        out.resize(out.size() + 4);
        put_le32(&out[out.size() - 4], v);
    }
    return out;
}

Bytes loaded(const Bytes& file) {
    // A refused file counts as a test failure here and comes back as an empty vector.
    const std::optional<Bytes> doc = prepare_loaded_bitmap(file);
    EXPECT_TRUE(doc.has_value());
    if (!doc) return {};
    const DibInfo info = parse_dib(*doc);
    EXPECT_TRUE(info.canonical());
    EXPECT_EQ(info.compression, kBiRgb);
    EXPECT_EQ(info.file_size, doc->size());
    return *doc;
}

TEST(PrepareLoadedBitmap, CanonicalBitmapsLoadUnchanged) {
    const Bytes rgb = make_bitmap(5, 3, 24, 0, [](int32_t x, int32_t y) { return static_cast<uint32_t>(x * 999 + y); });
    EXPECT_EQ(loaded(rgb), rgb);
    Bytes longer = rgb;
    longer.insert(longer.end(), 100, 0xee);
    // Trailing bytes beyond the file size field are dropped, so the result equals the original.
    EXPECT_EQ(loaded(longer), rgb);
}

// Every writer (JPEG among them) takes what the loader gives: the longer
// info headers become the 40-byte one, pixels unchanged.
TEST(PrepareLoadedBitmap, LongInfoHeadersBecomeTheShortOne) {
    for (const uint32_t size : {52u, 56u, 64u, 108u, 124u}) {
        SCOPED_TRACE(size);
        RawBitmap raw{size, 3, 2, 24};
        // Each row holds 3 pixels of 3 bytes, padded from 9 to 12 bytes. The first stored row is
        // the bottom one, y = 1, so pixel (0, 1) reads bytes 1, 2, 3 as 0x030201.
        raw.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0};
        const Bytes doc = loaded(raw.build());
        EXPECT_EQ(parse_dib(doc).header_size, 40u);
        EXPECT_EQ(pixel_at(doc, 0, 1), 0x030201u);
        EXPECT_EQ(pixel_at(doc, 2, 0), 0x121110u);
    }
}

TEST(PrepareLoadedBitmap, CoreHeaderBecomesInfoHeader) {
    RawBitmap raw{12, 10, 2, 1};
    raw.table = {10, 20, 30, 40, 50, 60};  // blue, green, red per entry
    // The 10-pixel rows take 2 bytes, padded to 4. The bottom row, 0xc0 0x40, sets pixels 0, 1 and
    // 9. The top row, 0x00 0x80, sets pixel 8. The core table's 3-byte entries must become 4-byte
    // ones, keeping 40, 50, 60 as the second entry.
    raw.pixels = {0xc0, 0x40, 0, 0, 0x00, 0x80, 0, 0};
    const Bytes doc = loaded(raw.build());
    const DibInfo info = parse_dib(doc);
    EXPECT_EQ(info.header_size, 40u);
    EXPECT_EQ(info.bit_count, 1);
    EXPECT_EQ(info.colours, 2);
    const Bgr second = dib_palette_colour(doc, info, 1);
    EXPECT_EQ((std::array<uint8_t, 3>{second.b, second.g, second.r}), (std::array<uint8_t, 3>{40, 50, 60}));
    EXPECT_EQ(pixel_at(doc, 0, 1), 1u);
    EXPECT_EQ(pixel_at(doc, 1, 1), 1u);
    EXPECT_EQ(pixel_at(doc, 9, 1), 1u);
    EXPECT_EQ(pixel_at(doc, 8, 0), 1u);
    EXPECT_EQ(pixel_at(doc, 0, 0), 0u);
}

TEST(PrepareLoadedBitmap, TopDownRowsAreFlipped) {
    RawBitmap raw{40, 1, -2, 24};
    // The negative height marks top-down rows, and each 1-pixel row is padded to 4 bytes.
    raw.pixels = {1, 2, 3, 0, 4, 5, 6, 0};  // top row first
    const Bytes doc = loaded(raw.build());
    EXPECT_EQ(parse_dib(doc).height, 2);
    EXPECT_EQ(pixel_at(doc, 0, 0), 0x030201u);
    EXPECT_EQ(pixel_at(doc, 0, 1), 0x060504u);
}

TEST(PrepareLoadedBitmap, TwoBitPixelsWidenToFourBits) {
    RawBitmap raw{40, 5, 1, 2};
    raw.table = le32s({0x000000, 0x0000ff, 0x00ff00, 0xff0000});
    // 0x1b splits into 2-bit indexes 0, 1, 2, 3, and the top bits of 0x40 give 1. The indexes are
    // kept unchanged at 4 bits.
    raw.pixels = {0x1b, 0x40, 0, 0};  // 0 1 2 3 1
    const Bytes doc = loaded(raw.build());
    EXPECT_EQ(parse_dib(doc).bit_count, 4);
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(pixel_at(doc, x, 0), x == 4 ? 1u : static_cast<uint32_t>(x));
}

TEST(PrepareLoadedBitmap, DirectColourBecomesTwentyFourBits) {
    struct Case {
        std::string name;
        int bits;
        uint32_t compression;
        Bytes masks;
        Bytes pixel;
        uint32_t rgb;
    };
    const std::vector<Case> cases = {
        {"16-bit 5-5-5 default", 16, 0, {}, {0x63, 0x7c}, 0xff1818},  // 3 of 31 is 24 of 255
        {"16-bit 5-6-5 fields", 16, 3, le32s({0xf800, 0x07e0, 0x001f}), {0x1f, 0xf8}, 0xff0000 | 0xff},
        {"32-bit default, alpha ignored", 32, 0, {}, {0x11, 0x22, 0x33, 0x80}, 0x332211},
        {"32-bit fields 10-11-10", 32, 3, le32s({0xffc00000, 0x003ff800, 0x000007ff}), {0xff, 0x07, 0x00, 0xff}, 0xff00ff},
        {"32-bit alpha bit fields", 32, 6, le32s({0xff0000, 0xff00, 0xff, 0xff000000}), {1, 2, 3, 4}, 0x030201},
    };
    for (const Case& c : cases) {
        RawBitmap raw{40, 1, 1, c.bits, c.compression, c.masks};
        raw.pixels = c.pixel;
        // Pads the single pixel's row to a 4-byte stride.
        raw.pixels.resize(4, 0);
        const Bytes doc = loaded(raw.build());
        ASSERT_FALSE(doc.empty()) << c.name;
        EXPECT_EQ(parse_dib(doc).bit_count, 24) << c.name;
        EXPECT_EQ(pixel_at(doc, 0, 0), c.rgb) << c.name;
    }
}

TEST(PrepareLoadedBitmap, RleIsExpandedAndFewColoursReduced) {
    // 8-bit RLE using 12 colours loads as an uncompressed 4-bit bitmap.
    const Bytes plain = make_bitmap(24, 4, 8, 12, [](int32_t x, int32_t y) { return static_cast<uint32_t>((x / 2 + y) % 12); });
    DibInfo info = parse_dib(plain);
    // Compressing the plain bitmap gives the RLE file. Loading it must give back every pixel of
    // the plain one.
    const std::optional<Bytes> packed = rle_compress(plain, info);
    ASSERT_TRUE(packed.has_value());
    const Bytes doc = loaded(*packed);
    EXPECT_EQ(parse_dib(doc).bit_count, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 24; ++x) EXPECT_EQ(pixel_at(doc, x, y), pixel_at(plain, x, y));
}

TEST(PrepareLoadedBitmap, FileSizeFieldTooSmallIsCorrected) {
    Bytes file = make_bitmap(4, 4, 24, 0, [](int32_t, int32_t) { return 7u; });
    const Bytes whole = file;
    // A size field of 54 covers only the headers. The file is still accepted, and it comes back
    // whole with its size field matching its length.
    put_le32(&file[2], 54);
    EXPECT_EQ(loaded(file), whole);
}

TEST(PrepareLoadedBitmap, RefusesWhatIsUnusable) {
    const Bytes good = make_bitmap(4, 2, 8, 4, [](int32_t x, int32_t) { return static_cast<uint32_t>(x); });
    Bytes longer_than_file = good;
    put_le32(&longer_than_file[2], static_cast<uint32_t>(good.size() + 1));
    Bytes bad_index = good;
    bad_index.back() = 0;
    // Rows are stored bottom-up, so this byte is the last pixel of the bottom row, x = 3, y = 1.
    // Its index of 9 lies past the 4-entry table.
    bad_index[bad_index.size() - 5] = 9;  // past the 4-entry table
    auto masked = [](Bytes masks) {
        RawBitmap raw{40, 1, 1, 16, 3, std::move(masks)};
        raw.pixels = {0, 0, 0, 0};
        return raw.build();
    };
    struct Case {
        std::string name;
        Bytes file;
    };
    for (const Case& c : {Case{"bfSize beyond the file", longer_than_file}, Case{"index past the table", bad_index},
                          Case{"zero mask", masked(le32s({0xff00, 0xff, 0}))},
                          Case{"overlapping masks", masked(le32s({0xff00, 0x0ff0, 0x000f}))},
                          Case{"broken mask", masked(le32s({0xf00f, 0x0f00, 0x00f0}))}, Case{"not a bitmap", {1, 2, 3}}}) {
        EXPECT_FALSE(prepare_loaded_bitmap(c.file).has_value()) << c.name;
    }
}

}  // namespace
}  // namespace quelix
