/*
 * Checks `read_dib_info_header` under five caller rules. Each test builds a header with a chosen
 * declared biSize and byte length, then checks the decoded fields for each header form. It also
 * checks that `parse_dib` keeps the bitmap-file rule and `bmp_to_jpeg` keeps the JPEG rule.
 * `header_bytes` writes the fields in core or info layout, and `bitmap_with_header` wraps one of
 * these headers in a whole file.
 */
#include "core/byte_order.h"
#include "image/dib.h"
#include "image/dib_info_header.h"
#include "image/jpeg_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quelix {
namespace {

using Bytes = std::vector<uint8_t>;

// A header of `size` bytes claiming biSize `declared`, fields of a 4 x 2
// 24-bit bitmap in the layout the declared size has.
Bytes header_bytes(uint32_t declared, std::size_t size) {
    Bytes b(size, 0);
    // Fewer than four bytes cannot hold biSize, so such buffers stay all zero, as the "no bytes"
    // case needs.
    if (size < 4) return b;
    put_le32(b.data(), declared);
    // Core fields are 16-bit and are written only when the core size is declared and present. A
    // core declaration cut to 11 bytes falls to the other branch, which is too short for the bit
    // count and so writes nothing more.
    if (declared == kBmpCoreHeaderSize && size >= kBmpCoreHeaderSize) {
        put_le16(&b[dib_field::kCoreWidth], 4);
        put_le16(&b[dib_field::kCoreHeight], 2);
        put_le16(&b[dib_field::kCorePlanes], 1);
        put_le16(&b[dib_field::kCoreBitCount], 24);
    } else if (size >= dib_field::kBitCount + 2) {
        put_le32(&b[dib_field::kWidth], 4);
        put_le32(&b[dib_field::kHeight], 2);
        put_le16(&b[dib_field::kPlanes], 1);
        put_le16(&b[dib_field::kBitCount], 24);
    }
    return b;
}

// Which biSize values each caller's rule takes, and how much of the header
// must be in the bytes.
TEST(DibInfoHeader, EachCallersRule) {
    // The five flags say, in order, whether the bitmap-file, JPEG-source, packed-DIB, mono-brush
    // and alpha-source rules accept the header.
    struct Case {
        const char* name;
        uint32_t declared;
        std::size_t bytes;
        bool file, jpeg, packed, mono_brush, alpha_source;
    };
    constexpr std::size_t kRoom = 64;  // a colour table or rows after the header
    // The file rule takes only sizes in use, whole in the bytes. JPEG and packed take 40 or more
    // (JPEG also 12) when the declared header fits. Mono-brush takes 40 or more declared with 40
    // bytes present. Alpha-source needs only 40 bytes.
    const Case cases[] = {
        {"core 12", 12, 12 + kRoom, true, true, false, false, true},
        {"OS/2 16", 16, 16 + kRoom, true, false, false, false, true},
        {"info 40", 40, 40 + kRoom, true, true, true, true, true},
        {"bit fields 52", 52, 52 + kRoom, true, true, true, true, true},
        {"alpha bit fields 56", 56, 56 + kRoom, true, true, true, true, true},
        {"OS/2 64", 64, 64 + kRoom, true, true, true, true, true},
        {"V4 108", 108, 108 + kRoom, true, true, true, true, true},
        {"V5 124", 124, 124 + kRoom, true, true, true, true, true},
        {"not in use 41", 41, 41 + kRoom, false, true, true, true, true},
        {"too small 8", 8, 8 + kRoom, false, false, false, false, true},
        {"too small 39", 39, 39 + kRoom, false, false, false, false, true},
        {"zero", 0, kRoom, false, false, false, false, true},
        {"too large 200", 200, 200 + kRoom, false, true, true, true, true},
        {"larger than the bytes", 0xFFFFFFFF, 124, false, false, false, true, true},
        {"V5 in 100 bytes", 124, 100, false, false, false, true, true},
        {"info cut to 39 bytes", 40, 39, false, false, false, false, false},
        {"core cut to 11 bytes", 12, 11, false, false, false, false, false},
        {"core in its 12 bytes only", 12, 12, true, true, false, false, false},
        {"no bytes", 40, 0, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes b = header_bytes(c.declared, c.bytes);
        EXPECT_EQ(read_dib_info_header(b, kBitmapFileHeaderRule).has_value(), c.file);
        EXPECT_EQ(read_dib_info_header(b, kJpegSourceHeaderRule).has_value(), c.jpeg);
        EXPECT_EQ(read_dib_info_header(b, kPackedDibHeaderRule).has_value(), c.packed);
        EXPECT_EQ(read_dib_info_header(b, kMonoBrushHeaderRule).has_value(), c.mono_brush);
        EXPECT_EQ(read_dib_info_header(b, kAlphaSourceHeaderRule).has_value(), c.alpha_source);
    }
}

TEST(DibInfoHeader, ReadsTheFieldsOfEachForm) {
    Bytes core = header_bytes(12, 12);
    const std::optional<DibInfoHeader> c = read_dib_info_header(core, kBitmapFileHeaderRule);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->core);
    EXPECT_FALSE(c->colour_fields);
    EXPECT_EQ(c->width, 4);
    EXPECT_EQ(c->height, 2);
    EXPECT_EQ(c->planes, 1);
    EXPECT_EQ(c->bit_count, 24);

    // Sides of a core header are unsigned 16-bit values.
    put_le16(&core[dib_field::kCoreHeight], 0xFFFF);
    EXPECT_EQ(read_dib_info_header(core, kBitmapFileHeaderRule)->height, 65535);

    Bytes info = header_bytes(40, 40);
    // Reading this back as -2 shows that info sides are signed, unlike the core sides above.
    put_le32(&info[dib_field::kHeight], static_cast<uint32_t>(-2));  // top-down
    put_le32(&info[dib_field::kCompression], 3);
    put_le32(&info[dib_field::kSizeImage], 24);
    put_le32(&info[dib_field::kXPelsPerMetre], 3780);
    put_le32(&info[dib_field::kYPelsPerMetre], 3779);
    put_le32(&info[dib_field::kClrUsed], 7);
    put_le32(&info[dib_field::kClrImportant], 5);
    const std::optional<DibInfoHeader> i = read_dib_info_header(info, kPackedDibHeaderRule);
    ASSERT_TRUE(i);
    EXPECT_FALSE(i->core);
    EXPECT_TRUE(i->colour_fields);
    EXPECT_EQ(i->height, -2);
    EXPECT_EQ(i->compression, 3u);
    EXPECT_EQ(i->size_image, 24u);
    EXPECT_EQ(i->x_pels_per_metre, 3780);
    EXPECT_EQ(i->y_pels_per_metre, 3779);
    EXPECT_EQ(i->colours_used, 7u);
    EXPECT_EQ(i->colours_important, 5u);

    // The short OS/2 header ends after the bit count.
    Bytes short_info = header_bytes(16, 40);
    // This value lies past the 16 declared bytes, so reading 0 below shows the reader stops at the
    // header's own end.
    put_le32(&short_info[dib_field::kClrUsed], 7);
    const std::optional<DibInfoHeader> s = read_dib_info_header(short_info, kBitmapFileHeaderRule);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->colour_fields);
    EXPECT_EQ(s->bit_count, 24);
    EXPECT_EQ(s->colours_used, 0u);

    // The alpha source rule reads any size as an info header.
    Bytes any = header_bytes(40, 40);
    // Only biSize changes to 12, yet width still comes from the 32-bit info field.
    put_le32(any.data(), 12);
    const std::optional<DibInfoHeader> a = read_dib_info_header(any, kAlphaSourceHeaderRule);
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->core);
    EXPECT_EQ(a->width, 4);
    EXPECT_EQ(a->bit_count, 24);
}

// A 4 x 2 24-bit bitmap file whose header is `header_size` bytes long.
Bytes bitmap_with_header(uint32_t header_size) {
    // Two rows of four 24-bit pixels, 12 bytes each, already a multiple of four, so there is no
    // padding.
    constexpr std::size_t kRows = 2 * 12;
    Bytes b(kBmpFileHeaderSize, 0);
    const Bytes header = header_bytes(header_size, header_size);
    b.insert(b.end(), header.begin(), header.end());
    // At 24 bits there is no colour table, so the pixel offset is the end of the header.
    const std::size_t bits = b.size();
    for (std::size_t i = 0; i < kRows; ++i) b.push_back(static_cast<uint8_t>(i * 9));
    write_bmp_file_header(b.data(), static_cast<uint32_t>(b.size()), static_cast<uint32_t>(bits));
    return b;
}

// The two image-layer callers keep their own rules: bitmap files take the
// sizes in use, the JPEG writer the core header or any info header.
TEST(DibInfoHeader, CallersInTheImageLayer) {
    struct Case {
        uint32_t header_size;
        bool loads, writes_jpeg;
    };
    // Loading follows the file rule and writing JPEG follows the JPEG rule: 16 loads but is not
    // written, while 41 and 200 are written but not loaded.
    for (const Case c : {Case{12, true, true}, Case{16, true, false}, Case{40, true, true}, Case{41, false, true},
                         Case{52, true, true}, Case{56, true, true}, Case{64, true, true}, Case{108, true, true},
                         Case{124, true, true}, Case{200, false, true}, Case{8, false, false}}) {
        SCOPED_TRACE(c.header_size);
        const Bytes bitmap = bitmap_with_header(c.header_size);
        EXPECT_EQ(parse_dib(bitmap).invalid == 0, c.loads);
        // `bmp_to_jpeg` rewrites its buffer, so it gets a copy.
        Bytes jpeg = bitmap;
        EXPECT_EQ(bmp_to_jpeg(jpeg, 75) == 0, c.writes_jpeg);
    }
}

}  // namespace
}  // namespace quelix
