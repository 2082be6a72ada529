/*
 * Checks bmp_to_jpeg and jpeg_to_bmp. Each rewrites a byte vector in place and returns 0 on
 * success or 1 on refusal, and after a refusal the vector must come back byte for byte as it was
 * given. Bitmaps come from the BMP fixture, and greyscale or CMYK JPEGs come from make_jpeg;
 * colour JPEGs are made by the encoder under test and then decoded again. JPEG is lossy, so pixels
 * are compared by their worst per-channel difference, while header values are read at fixed byte
 * offsets of the BMP info header and the JFIF APP0 segment.
 */
#include "bmp_fixture.h"
#include "core/byte_order.h"
#include "image/dib.h"
#include "image/dib_depth.h"
#include "image/jpeg_codec.h"
#include "jpeg_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quelix {
namespace {

using Bytes = std::vector<uint8_t>;
using test::make_bitmap;
using test::pixel_at;

// Quality for tests whose outcome does not hang on it; the size test and the colour-table test
// pass 10 and 95 instead.
constexpr int kQuality = 75;

// Smooth colours, which JPEG keeps close.
Bytes gradient(int32_t width, int32_t height) {
    // Red climbs 4 per column, green climbs 3 per row and blue stays at 128, packed as 0xRRGGBB;
    // the sizes used here, 40 at most each way, keep every channel inside its byte (x = 39 gives
    // red 156).
    return make_bitmap(width, height, 24, 0, [](int32_t x, int32_t y) {
        return static_cast<uint32_t>((4 * x) << 16 | (3 * y) << 8 | 128);
    });
}

// Largest difference over the blue, green and red bytes, with the top byte ignored: 0x102030
// against 0x0f2536 differs by 1, 5 and 6, so the result is 6.
int channel_distance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
    return worst;
}

// The JFIF APP0 segment follows the SOI marker: units at 13, densities at 14 and 16.
struct Jfif {
    int units;
    int x;
    int y;
};
Jfif jfif_of(const Bytes& jpeg) {
    // Offset 13 is SOI (2 bytes) + APP0 marker (2) + segment length (2) + the 5-byte identifier +
    // version (2), and the two densities are big-endian 16-bit values. JFIF units are 0 for none,
    // 1 for dots per inch and 2 for dots per centimetre.
    return {jpeg[13], jpeg[14] << 8 | jpeg[15], jpeg[16] << 8 | jpeg[17]};
}

// The 40 by 30 gradient must survive encoding and decoding as a palette-free 24-bit bitmap with
// every channel within 12 of the source.
TEST(BmpToJpeg, TwentyFourBitRoundTripStaysClose) {
    const Bytes image = gradient(40, 30);
    Bytes bytes = image;
    ASSERT_EQ(bmp_to_jpeg(bytes, kQuality), 0);
    // 0xff 0xd8 is the JPEG start-of-image marker, which shows that the vector now holds the
    // encoded file rather than the bitmap.
    EXPECT_EQ(bytes[0], 0xff);
    EXPECT_EQ(bytes[1], 0xd8);
    ASSERT_EQ(jpeg_to_bmp(bytes), 0);
    const DibInfo info = parse_dib(bytes);
    EXPECT_EQ(info.bit_count, 24);
    EXPECT_EQ(info.width, 40);
    EXPECT_EQ(info.height, 30);
    EXPECT_EQ(info.colours, 0);
    int worst = 0;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) worst = std::max(worst, channel_distance(pixel_at(bytes, x, y), pixel_at(image, x, y)));
    EXPECT_LE(worst, 12);
}

TEST(BmpToJpeg, QualityDecidesTheSize) {
    // Grey noise, (37x + 101y) mod 256 in all three channels, gives the encoder detail to discard,
    // so quality 10 must give a smaller file than quality 95.
    const Bytes image = make_bitmap(64, 64, 24, 0, [](int32_t x, int32_t y) {
        return static_cast<uint32_t>((x * 37 + y * 101) % 256 * 0x010101);
    });
    Bytes low = image;
    Bytes high = image;
    ASSERT_EQ(bmp_to_jpeg(low, 10), 0);
    ASSERT_EQ(bmp_to_jpeg(high, 95), 0);
    EXPECT_LT(low.size(), high.size());
}

TEST(BmpToJpeg, DensityTravelsAsDotsPerCentimetre) {
    Bytes bytes = gradient(8, 8);
    // Offsets 38 and 42 hold the horizontal and vertical pixels per metre. 2835 per metre is 28.35
    // per centimetre, which comes out as units 2 with density 28, and decoding multiplies that
    // back to 2800, not 2835.
    put_le32(&bytes[38], 2835);
    put_le32(&bytes[42], 2835);
    ASSERT_EQ(bmp_to_jpeg(bytes, kQuality), 0);
    const Jfif jfif = jfif_of(bytes);
    EXPECT_EQ(jfif.units, 2);
    EXPECT_EQ(jfif.x, 28);
    EXPECT_EQ(jfif.y, 28);
    // The copy is taken before decoding so that both decodes start from the same JPEG; once it is
    // marked as dots per inch, the decoder writes zero densities instead of converting them.
    Bytes inches = bytes;
    inches[13] = 1;  // dots per inch
    ASSERT_EQ(jpeg_to_bmp(bytes), 0);
    EXPECT_EQ(get_le32(&bytes[38]), 2800u);
    EXPECT_EQ(get_le32(&bytes[42]), 2800u);
    ASSERT_EQ(jpeg_to_bmp(inches), 0);
    EXPECT_EQ(get_le32(&inches[38]), 0u);
    EXPECT_EQ(get_le32(&inches[42]), 0u);
}

TEST(BmpToJpeg, NoDensityWithoutBothValues) {
    Bytes bytes = gradient(8, 8);
    // Only the horizontal density is set here, and units 0 shows that no density was written at
    // all.
    put_le32(&bytes[38], 2835);
    ASSERT_EQ(bmp_to_jpeg(bytes, kQuality), 0);
    EXPECT_EQ(jfif_of(bytes).units, 0);
}

TEST(BmpToJpeg, EightBitGoesThroughItsColourTable) {
    // Four table entries, one for each block of four columns, so x = 1 has index 0 and x = 13 has
    // index 3; the decoded colours are checked against those entries.
    const Bytes image = make_bitmap(16, 8, 8, 4, [](int32_t x, int32_t) { return static_cast<uint32_t>(x / 4); });
    Bytes bytes = image;
    ASSERT_EQ(bmp_to_jpeg(bytes, 95), 0);
    ASSERT_EQ(jpeg_to_bmp(bytes), 0);
    // Table entries of the fixture: 0 is (255, 0, 0), 3 is (252, 39, 21).
    EXPECT_LE(channel_distance(pixel_at(bytes, 1, 4), 0xff0000), 6);
    EXPECT_LE(channel_distance(pixel_at(bytes, 13, 4), 0xfc2715), 6);
}

// The bitmap with its 40-byte info header grown to `size` bytes (zeros
// after the first 40), as V4 and V5 bitmaps have.
Bytes with_long_header(Bytes bmp, uint32_t size) {
    // For size 124 this is 84 zero bytes.
    const uint32_t growth = size - 40;
    // Offset 54 follows the 14-byte file header and the 40-byte info header, so the zeros land
    // after the old header and before the colour table or the pixels.
    bmp.insert(bmp.begin() + 54, growth, 0);
    // Offsets 2, 10 and 14 hold the file size, the offset of the pixel data and the info header
    // size, and all three move with the inserted bytes.
    put_le32(&bmp[2], static_cast<uint32_t>(bmp.size()));
    put_le32(&bmp[10], get_le32(&bmp[10]) + growth);
    put_le32(&bmp[14], size);
    return bmp;
}

// Each longer size must encode to exactly the bytes the 40-byte header gives, so the extra header
// bytes change nothing in the output.
TEST(BmpToJpeg, LongInfoHeadersCodeAsTheShortOne) {
    for (const uint32_t size : {52u, 56u, 64u, 108u, 124u}) {
        SCOPED_TRACE(size);
        Bytes plain = gradient(8, 8);
        Bytes longer = with_long_header(plain, size);
        ASSERT_EQ(bmp_to_jpeg(plain, kQuality), 0);
        ASSERT_EQ(bmp_to_jpeg(longer, kQuality), 0);
        EXPECT_EQ(longer, plain);
    }
}

TEST(BmpToJpeg, HeadersAndDepthsTheSourceDoesNotTake) {
    // The caller widens 1- and 4-bit bitmaps first.
    Bytes four = make_bitmap(8, 4, 4, 16, [](int32_t x, int32_t) { return static_cast<uint32_t>(x); });
    // This same 4-bit bitmap is refused in the loop below, but once expand_to_8bit has widened it,
    // it is accepted.
    Bytes widened = four;
    ASSERT_EQ(expand_to_8bit(widened), 0);
    EXPECT_EQ(bmp_to_jpeg(widened, kQuality), 0);
    struct Case {
        const char* name;
        Bytes image;
    };
    // A header size the rows do not follow.
    Bytes lying = gradient(8, 8);
    // Header size 124 is written without the 84 extra bytes, so the header claims bytes that are
    // really pixel rows.
    put_le32(&lying[14], 124);
    const Bytes whole = gradient(8, 8);
    // The headers still describe the full image while the last 10 bytes of its rows are gone.
    const Bytes cut(whole.begin(), whole.end() - 10);
    for (const Case& c : {Case{"4 bits", four}, Case{"124-byte header without its bytes", lying},
                          Case{"rows cut short", cut}, Case{"empty", {}}}) {
        Bytes bytes = c.image;
        EXPECT_EQ(bmp_to_jpeg(bytes, kQuality), 1) << c.name;
        EXPECT_EQ(bytes, c.image) << c.name;
    }
}

// The user's stop is asked before every row: the encoding ends there and
// the bitmap stays as it was.
TEST(BmpToJpeg, AStopEndsTheEncodingAndLeavesTheBitmap) {
    // The callback first returns true on its 11th call, after 10 of the 40 rows; rows ending at 11
    // shows it is not asked again once it has said stop.
    const Bytes image = gradient(16, 40);
    Bytes bytes = image;
    int rows = 0;
    EXPECT_EQ(bmp_to_jpeg(bytes, 75, [&rows] { return ++rows > 10; }), 1);
    EXPECT_EQ(rows, 11);
    EXPECT_EQ(bytes, image);
}

TEST(JpegToBmp, GreyscaleBecomesEightBitsWithAGreyRamp) {
    // Each row holds 16 samples of x * 16, so x = 5 has the value 80.
    Bytes samples(16 * 8);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i % 16 * 16);
    Bytes bytes = test::make_jpeg(16, 8, 1, samples);
    ASSERT_EQ(jpeg_to_bmp(bytes), 0);
    const DibInfo info = parse_dib(bytes);
    EXPECT_EQ(info.bit_count, 8);
    EXPECT_EQ(info.colours, 256);
    // Offset 46 is the count of colours used, 256, and offset 50 is the count of important
    // colours, where 0 means all of them.
    EXPECT_EQ(get_le32(&bytes[46]), 256u);
    EXPECT_EQ(get_le32(&bytes[50]), 0u);
    // Steps of 51 check entries 0, 51, 102, 153, 204 and 255, and each must be the grey of its own
    // index.
    for (int i = 0; i < 256; i += 51) {
        const Bgr c = dib_palette_colour(bytes, info, i);
        EXPECT_EQ(c.b, i);
        EXPECT_EQ(c.g, i);
        EXPECT_EQ(c.r, i);
    }
    // For an 8-bit bitmap pixel_at gives the index, which on a grey ramp equals the grey level;
    // the margin of 3 allows for JPEG loss.
    EXPECT_NEAR(static_cast<int>(pixel_at(bytes, 5, 0)), 80, 3);
}

TEST(JpegToBmp, ThreePixelsWideGivesTwelveByteRows) {
    // Three 24-bit pixels take 9 bytes, padded to the next multiple of 4, which is 12; two rows
    // after the 54 header bytes make 78, and bytes 9 to 11 of each row must be zero padding.
    Bytes bytes = gradient(3, 2);
    ASSERT_EQ(bmp_to_jpeg(bytes, kQuality), 0);
    ASSERT_EQ(jpeg_to_bmp(bytes), 0);
    const DibInfo info = parse_dib(bytes);
    EXPECT_EQ(info.stride, 12);
    EXPECT_EQ(bytes.size(), 54u + 24u);
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(Bytes(bytes.begin() + 54 + 12 * row + 9, bytes.begin() + 54 + 12 * row + 12), (Bytes{0, 0, 0}));
}

TEST(JpegToBmp, AdobeCmykBecomesRgb) {
    // Adobe files store inverted inks: 255 means no ink.
    const Bytes cyan = {0, 255, 255, 255};
    const Bytes dark_red = {255, 0, 0, 128};
    Bytes samples;
    for (int i = 0; i < 64; ++i) samples.insert(samples.end(), cyan.begin(), cyan.end());
    for (int i = 0; i < 64; ++i) samples.insert(samples.end(), dark_red.begin(), dark_red.end());
    // 64 pixels of each fill the first eight rows of the 8-wide image with cyan and the last eight
    // with dark red; y = 3 and y = 12, counted from the top, sample one of each.
    Bytes bytes = test::make_jpeg(8, 16, 4, samples);
    ASSERT_EQ(jpeg_to_bmp(bytes), 0);
    EXPECT_EQ(parse_dib(bytes).bit_count, 24);
    EXPECT_LE(channel_distance(pixel_at(bytes, 3, 3), 0x00ffff), 3);
    EXPECT_LE(channel_distance(pixel_at(bytes, 3, 12), 0x800000), 3);
}

TEST(JpegToBmp, CorruptDataIsRefusedAndLeftAlone) {
    Bytes good = gradient(32, 32);
    ASSERT_EQ(bmp_to_jpeg(good, kQuality), 0);
    // An end-of-image marker in the middle of the scan cuts the data short.
    Bytes damaged = good;
    damaged[damaged.size() - 20] = 0xff;
    damaged[damaged.size() - 19] = 0xd9;
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // The cases are nothing at all, a BMP signature, the first 200 bytes of a valid file, the file
    // without its last 100 bytes, and a scan ended early.
    for (const Case& c : {Case{"empty", {}}, Case{"not a JPEG", {'B', 'M', 1, 2, 3}},
                          Case{"header only", Bytes(good.begin(), good.begin() + 200)},
                          Case{"cut short", Bytes(good.begin(), good.end() - 100)}, Case{"damaged scan", damaged}}) {
        Bytes bytes = c.bytes;
        EXPECT_EQ(jpeg_to_bmp(bytes), 1) << c.name;
        EXPECT_EQ(bytes, c.bytes) << c.name;
    }
}

}  // namespace
}  // namespace quelix
