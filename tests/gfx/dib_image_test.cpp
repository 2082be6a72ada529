#include "gfx/dib_image.h"

#include "core/byte_order.h"
#include "image/bmp_fixture.h"
#include "image/dib.h"
#include "image/dib_info_header.h"
#include "image/png_codec.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

namespace quelix {
namespace {

using Bytes = std::vector<uint8_t>;

// A packed 4 x 2 24-bit DIB whose info header claims `declared` bytes and
// has `header` of them (its fields in the info header layout).
Bytes packed_dib(uint32_t declared, std::size_t header) {
    Bytes b(header, 0);
    put_le32(b.data(), declared);
    put_le32(&b[dib_field::kWidth], 4);
    put_le32(&b[dib_field::kHeight], 2);
    put_le16(&b[dib_field::kPlanes], 1);
    put_le16(&b[dib_field::kBitCount], 24);
    for (int i = 0; i < 2 * 12; ++i) b.push_back(static_cast<uint8_t>(i * 10));
    return b;
}

// Packed DIBs of metafile records take an info header of 40 bytes or more
// that lies wholly in the bytes (kPackedDibHeaderRule).
TEST(PackedDib, TakesInfoHeadersOfFortyBytesOrMore) {
    struct Case {
        const char* name;
        uint32_t declared;
        std::size_t header;
        bool taken;
    };
    for (const Case& c : {Case{"core 12", 12, 40, false}, Case{"OS/2 16", 16, 40, false},
                          Case{"too small 39", 39, 40, false}, Case{"info 40", 40, 40, true},
                          Case{"not in use 41", 41, 41, true}, Case{"bit fields 52", 52, 52, true},
                          Case{"V5 124", 124, 124, true}, Case{"too large 200", 200, 200, true},
                          Case{"larger than the bytes", 1000, 40, false}}) {
        SCOPED_TRACE(c.name);
        const Bytes dib = packed_dib(c.declared, c.header);
        const auto parts = split_packed_dib(dib);
        ASSERT_EQ(parts.has_value(), c.taken);
        if (c.taken) {
            EXPECT_EQ(parts->first.size(), c.declared);
            EXPECT_EQ(parts->second.size(), 24u);
        } else {
            const std::span<const uint8_t> bytes(dib);
            EXPECT_TRUE(dib_to_image(bytes.first(c.header), bytes.subspan(c.header)).isNull());
        }
    }
    const Bytes dib = packed_dib(40, 40);
    const std::span<const uint8_t> bytes(dib);
    const QImage image = dib_to_image(bytes.first(40), bytes.subspan(40));
    EXPECT_EQ(image.width(), 4);
    EXPECT_EQ(image.height(), 2);
}

// An 8-bit bitmap whose biClrUsed is 0 but whose table holds fewer than 256
// colours is drawn with those, the missing ones black; a table shorter than
// a biClrUsed it names is refused.
TEST(DibImage, ShortColourTableOfAnEightBitBitmap) {
    const auto info_with = [](uint32_t colours_used) {
        Bytes info(40, 0);
        put_le32(info.data(), 40);
        put_le32(&info[dib_field::kWidth], 2);
        put_le32(&info[dib_field::kHeight], 1);
        put_le16(&info[dib_field::kPlanes], 1);
        put_le16(&info[dib_field::kBitCount], 8);
        put_le32(&info[dib_field::kClrUsed], colours_used);
        for (const uint32_t bgr : {0x0000FFu, 0x00FF00u}) {  // red, green
            for (int shift = 0; shift < 32; shift += 8) info.push_back(static_cast<uint8_t>(bgr >> shift));
        }
        return info;
    };
    const Bytes bits = {1, 5, 0, 0};
    const QImage image = dib_to_image(info_with(0), bits);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(image.pixel(1, 0), 0xFF000000u);
    EXPECT_TRUE(dib_to_image(info_with(100), bits).isNull());
}

// A PNG inside a metafile's bitmap is drawn once its rows are read, though
// a stray byte before its end chunk makes the same bytes a corrupt PNG file.
TEST(DibImage, EmbeddedPngWithDamageAfterItsRows) {
    Bytes png = test::make_bitmap(3, 2, 24, 0, [](int32_t x, int32_t) { return x == 0 ? 0xFF0000u : 0x0000FFu; });
    ASSERT_EQ(bmp_to_png(png, png), 0);
    png.insert(png.end() - 12, 0);  // before IEND
    Bytes file = png;
    EXPECT_EQ(png_to_bmp(file), 1);

    Bytes info(40, 0);
    put_le32(info.data(), 40);
    put_le32(&info[dib_field::kWidth], 3);
    put_le32(&info[dib_field::kHeight], -2);
    put_le16(&info[dib_field::kPlanes], 1);
    put_le32(&info[dib_field::kCompression], kBiPng);
    put_le32(&info[dib_field::kSizeImage], static_cast<uint32_t>(png.size()));
    const QImage image = dib_to_image(info, png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(0, 1), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(2, 0), 0xFF0000FFu);
}

}  // namespace
}  // namespace quelix
