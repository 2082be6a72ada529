// Our own RLE8/RLE4 bitmaps, PNG and JPEG files, read back by an independent
// decoder (Pillow).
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

TEST_F(OwnOutput, PngFilesDecodeToTheSamePixels) {
    for (const int bits : {1, 4, 8, 24}) {
        SCOPED_TRACE(bits);
        const Bytes image = bits == 24 ? make_bitmap(33, 9, 24, 0, [](int32_t x, int32_t y) {
            return static_cast<uint32_t>(x * 0x070503 + y * 0x0b0d11);
        })
                                       : screen_like(bits, 33);
        Bytes png = image;
        ASSERT_EQ(bmp_to_png(png), 0);
        expect_same_picture("plain", png, ".png", image);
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
