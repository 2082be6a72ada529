#include "gfx/dib_image.h"

#include "core/byte_order.h"
#include "image/dib_info_header.h"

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

}  // namespace
}  // namespace quelix
