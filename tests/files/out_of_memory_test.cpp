// Running out of memory while loading or saving: the described message,
// failure, and nothing else changed; never an abort.
#include "files/load_document.h"
#include "files/save_document.h"
#include "files_fixture.h"
#include "image/bmp_fixture.h"
#include "image/jpeg_codec.h"
#include "image/png_codec.h"
#include "image/rle.h"
#include "support/allocation_cap.h"

namespace quelix {
namespace {

using test::AllocationCap;
using test::read_file;
using test::write_file;

constexpr std::size_t kMiB = std::size_t{1} << 20;
const std::vector<uint8_t> kPrecious = {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'};

std::vector<uint8_t> plain_24bit(int32_t width, int32_t height) {
    return test::make_bitmap(width, height, 24, 0, [](int32_t x, int32_t) { return x < 10 ? 0xff0000u : 0x00ff00u; });
}

std::vector<uint8_t> encoded(std::vector<uint8_t> bitmap, int (*encode)(std::vector<uint8_t>&)) {
    EXPECT_EQ(encode(bitmap), 0);
    return bitmap;
}

int to_png(std::vector<uint8_t>& bitmap) { return bmp_to_png(bitmap, bitmap); }
int to_jpeg(std::vector<uint8_t>& bitmap) { return bmp_to_jpeg(bitmap, 75); }

// An RLE8 file a few kilobytes long that expands to about 4 MiB.
std::vector<uint8_t> small_rle8() {
    const std::vector<uint8_t> plain =
        test::make_bitmap(2000, 2000, 8, 40, [](int32_t x, int32_t) { return static_cast<uint32_t>(x / 50); });
    DibInfo info = parse_dib(plain);
    std::optional<std::vector<uint8_t>> packed = rle_compress(plain, info);
    EXPECT_TRUE(packed.has_value());
    return packed.value_or(std::vector<uint8_t>{});
}

class OutOfMemoryTest : public test::FilesTest {};

TEST_F(OutOfMemoryTest, LoadReportsItAndGivesBackTheCaptureType) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::size_t cap;
    };
    const Case cases[] = {
        // The file itself does not fit.
        {"big.bmp", plain_24bit(1000, 1000), kMiB},
        // Small files whose pictures do not fit once decoded.
        {"big.png", encoded(plain_24bit(1500, 1500), to_png), 2 * kMiB},
        {"big.jpg", encoded(plain_24bit(1500, 1500), to_jpeg), 2 * kMiB},
        {"big_rle.bmp", small_rle8(), 2 * kMiB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.messages.clear();
        state.settings.capture_type = kCaptureTabular;
        write_file(dir / c.name, c.bytes);
        const std::vector<uint8_t> shown(state.document.bytes().begin(), state.document.bytes().end());
        int32_t length = 0;
        {
            AllocationCap cap(c.cap);
            length = load_document_from(state, dir / c.name);
        }
        EXPECT_EQ(length, -1);
        EXPECT_EQ(host.messages, std::vector<std::string>{"Out of memory in loadfromdisk"});
        EXPECT_EQ(state.settings.capture_type, kCaptureTabular);
        // Nothing was replaced yet: the document shown before stays.
        EXPECT_EQ(std::vector<uint8_t>(state.document.bytes().begin(), state.document.bytes().end()), shown);
        // With the memory there, the same file loads.
        host.messages.clear();
        EXPECT_GT(load_document_from(state, dir / c.name), 0);
        EXPECT_TRUE(host.messages.empty());
    }
}

TEST_F(OutOfMemoryTest, SaveReportsItAndLeavesTheFileAlone) {
    struct Case {
        std::vector<uint8_t> bitmap;
        const char* name;
        std::size_t cap;
        std::vector<std::string> messages;
    };
    const std::vector<uint8_t> four_bit =
        test::make_bitmap(2000, 1000, 4, 16, [](int32_t x, int32_t y) { return static_cast<uint32_t>((x + y) % 16); });
    uint32_t seed = 1;
    const std::vector<uint8_t> noise = test::make_bitmap(600, 600, 24, 0, [&seed](int32_t, int32_t) {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    });
    const Case cases[] = {
        // No room for the copy of the bitmap that is coded.
        {plain_24bit(1000, 1000), "out.jpg", kMiB, {"Out of memory copying bitmap", "Error converting display"}},
        // Room for the copy, not for its 8-bit form.
        {four_bit, "out.jpg", four_bit.size() + kMiB / 2, {"Error creating the JPG file"}},
        // Room for the copy, not for the PNG it codes to.
        {noise, "out.png", noise.size() + 64, {"Error creating the PNG file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.messages.clear();
        set_document(c.bitmap, kCaptureBitmap);
        write_file(dir / c.name, kPrecious);
        int saved = 0;
        {
            AllocationCap cap(c.cap);
            saved = save_document_to(state, dir / c.name);
        }
        EXPECT_EQ(saved, 0);
        EXPECT_EQ(host.messages, c.messages);
        EXPECT_EQ(read_file(dir / c.name), kPrecious);
        EXPECT_FALSE(host.wait_cursor_shown());
    }
}

// A bitmap saved as BMP or PNG is read from its own bytes: no copy to run
// out of.
TEST_F(OutOfMemoryTest, BitmapSavedAsBmpOrPngNeedsNoCopy) {
    const std::vector<uint8_t> bitmap = plain_24bit(1000, 1000);
    for (const char* name : {"out.bmp", "out.png"}) {
        SCOPED_TRACE(name);
        host.messages.clear();
        set_document(bitmap, kCaptureBitmap);
        int saved = 0;
        {
            AllocationCap cap(kMiB);
            saved = save_document_to(state, dir / name);
        }
        EXPECT_EQ(saved, 1);
        EXPECT_TRUE(host.messages.empty());
        std::vector<uint8_t> written = read_file(dir / name);
        if (std::string_view(name).ends_with(".png")) {
            ASSERT_EQ(png_to_bmp(written), 0);
        }
        EXPECT_EQ(written, bitmap);
    }
}

}  // namespace
}  // namespace quelix
