// Our own RLE8/RLE4 bitmaps, PNG and JPEG files, read back by an independent
// decoder (Pillow; ImageMagick for PNG as a second reader).
#include "bmp_fixture.h"
#include "core/byte_order.h"
#include "image/dib.h"
#include "image/jpeg_codec.h"
#include "image/png_codec.h"
#include "image/rle.h"
#include "pil_decoder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace quelix {
namespace {

using Bytes = std::vector<uint8_t>;
using test::make_bitmap;

Bytes screen_like(int bits, int32_t width) {
    const int32_t colours = 1 << bits;
    return make_bitmap(width, 21, bits, colours, [&](int32_t x, int32_t y) {
        // Long runs, short runs and noise, as on an analyser screen.
        if (y % 5 == 0) return static_cast<uint32_t>(x * 7 % colours);
        return static_cast<uint32_t>((x / (3 + y % 4) + y) % colours);
    });
}

class OwnOutput : public ::testing::Test {
protected:
    void SetUp() override {
        python_ = test::pil_python();
        if (!python_) GTEST_SKIP() << "Pillow absent";
    }

    // "reader" reads `file`; Pillow reads `reference`; both must show the same.
    void expect_same_picture(const std::string& reader, const Bytes& file, const std::string& ext, const Bytes& reference) {
        const auto ours = dir_ / ("ours" + std::to_string(count_) + ext);
        const auto plain = dir_ / ("plain" + std::to_string(count_++) + ".bmp");
        test::write_file(ours, file);
        test::write_file(plain, reference);
        const std::vector<std::string> lines = test::run_pil(*python_, {"compare", reader, ours.string(), plain.string()});
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("OK", 0), 0u) << lines[0];
    }

    std::optional<std::string> python_;
    test::TempDir dir_;
    int count_ = 0;
};

// Pillow takes every run's count as it stands: runs that covered the padding
// nibble of an odd-width RLE4 row would shift every row after it.
TEST_F(OwnOutput, RleBitmapsDecodeToTheSamePixels) {
    for (const int bits : {8, 4}) {
        for (const int32_t width : {64, 37, 127, 1}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, width " + std::to_string(width));
            const Bytes image = screen_like(bits, width);
            DibInfo info = parse_dib(image);
            const std::optional<Bytes> packed = rle_compress(image, info);
            ASSERT_TRUE(packed.has_value());
            expect_same_picture("plain", *packed, ".bmp", image);
        }
    }
}

// Colour rows of every sort, so that the encoder's per-row filter choice
// takes each filter somewhere: flat runs, ramps, and noise.
Bytes mixed_colour(int32_t width, int32_t height) {
    return make_bitmap(width, height, 24, 0, [](int32_t x, int32_t y) {
        switch (y % 4) {
        case 0: return x < 20 ? 0xffffffu : 0x2040a0u;
        case 1: return static_cast<uint32_t>(x * 0x030201 + y * 0x010203);
        case 2: return static_cast<uint32_t>((x * 2654435761u + y * 40503u) >> 8) & 0xffffffu;
        default: return static_cast<uint32_t>((x / 7) * 0x112233);
        }
    });
}

// A page saved in 24 bits: few flat colours.
Bytes flat_colour(int32_t width, int32_t height) {
    return make_bitmap(width, height, 24, 0, [](int32_t x, int32_t y) {
        if (y % 9 == 4) return 0x000000u;
        return x % 31 < 3 ? 0x1080c0u : (y / 10 % 2 ? 0xffffffu : 0xf0f0f0u);
    });
}

// Pillow and ImageMagick read back exactly the pixels written, whatever
// compression the content chose.
TEST_F(OwnOutput, PngFilesDecodeToTheSamePixels) {
    const std::pair<std::string, Bytes> images[] = {
        {"1 bit", screen_like(1, 33)},           {"4 bits", screen_like(4, 33)},
        {"8 bits", screen_like(8, 33)},          {"24 bits, many colours", mixed_colour(97, 40)},
        {"24 bits, few colours", flat_colour(97, 40)},
    };
    for (const PngContent content : {PngContent::picture, PngContent::plot}) {
        for (const auto& [name, image] : images) {
            SCOPED_TRACE(name + (content == PngContent::plot ? ", plot" : ""));
            Bytes png;
            ASSERT_EQ(bmp_to_png(image, png, {.content = content, .texts = {}, .stop = {}}), 0);
            expect_same_picture("plain", png, ".png", image);
            expect_same_picture("magick", png, ".png", image);
        }
    }
}

TEST_F(OwnOutput, JpegFilesDecodeAsWeDecodeThem) {
    Bytes image = make_bitmap(50, 30, 24, 0, [](int32_t x, int32_t y) {
        return static_cast<uint32_t>((5 * x) << 16 | (8 * y) << 8 | (x * y % 256));
    });
    put_le32(&image[38], 2835);
    put_le32(&image[42], 2835);
    ASSERT_EQ(bmp_to_jpeg(image, 75), 0);
    Bytes decoded = image;
    ASSERT_EQ(jpeg_to_bmp(decoded), 0);
    expect_same_picture("plain", image, ".jpg", decoded);
    const auto path = dir_ / "density.jpg";
    test::write_file(path, image);
    const std::vector<std::string> lines = test::run_pil(*python_, {"describe", path.string()});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "JPEG RGB 50x30 2 (28, 28)");
}

}  // namespace
}  // namespace quelix
