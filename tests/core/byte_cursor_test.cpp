/*
 * Tests ByteCursor in three ways. Sequential little-endian reads advance a position and fail for
 * good once a read overruns. Offset field reads return zero for any field not wholly inside the
 * bytes, and they never move the position or set the failure flag. Span accessors return an empty
 * span unless the requested range lies entirely within the bytes.
 */
#include "core/byte_cursor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace quelix {
namespace {

// Nine bytes: reads of 1, 2 and 4 bytes leave exactly two, and fields ending at byte 8 probe the
// last edge.
const std::vector<uint8_t> kBytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};

TEST(ByteCursor, ReadsInOrderAndFailsForGood) {
    ByteCursor in(kBytes);
    EXPECT_EQ(in.u8(), 0x01);
    // Little-endian: bytes 0x02 then 0x03 read as 0x0302.
    EXPECT_EQ(in.u16(), 0x0302);
    EXPECT_EQ(in.u32(), 0x07060504u);
    EXPECT_EQ(in.remaining(), 2u);
    EXPECT_EQ(in.u32(), 0u);  // two bytes left: a failed read
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(in.u8(), 0);  // and it stays failed
    // The failed read drops the remaining count to zero rather than leaving the two bytes
    // readable.
    EXPECT_EQ(in.remaining(), 0u);
    // A cursor whose second argument is one more than the byte count (10 for nine bytes) is failed
    // from the start.
    EXPECT_TRUE(ByteCursor(kBytes, kBytes.size() + 1).failed());
}

TEST(ByteCursor, FieldsInsideReadAndFieldsPastTheEndReadAsZero) {
    const ByteCursor in(kBytes);
    EXPECT_EQ(in.u8_at(8), 0x09);
    EXPECT_EQ(in.u16_at(7), 0x0908);
    EXPECT_EQ(in.u32_at(5), 0x09080706u);
    EXPECT_EQ(in.i16_at(0), 0x0201);
    EXPECT_EQ(in.u8_at(9), 0);
    // A field needing bytes 8 and 9 reads as zero, not as the partial value 0x09.
    EXPECT_EQ(in.u16_at(8), 0);
    EXPECT_EQ(in.u32_at(6), 0u);
    EXPECT_EQ(in.f64_at(2), 0.0);
    // Offsets near the top of the range do not wrap round into the bytes.
    constexpr uint64_t kHuge = std::numeric_limits<uint64_t>::max() - 1;
    EXPECT_EQ(in.u32_at(kHuge), 0u);
    EXPECT_FALSE(in.holds(kHuge, 4));
    EXPECT_FALSE(in.holds(4, kHuge));
    // A zero-length range ending exactly at the end is inside; starting at 10 of nine bytes is
    // not.
    EXPECT_TRUE(in.holds(9, 0));
    EXPECT_FALSE(in.holds(10, 0));
    EXPECT_EQ(in.position(), 0u);  // field reads leave the position alone
    EXPECT_FALSE(in.failed());
}

TEST(ByteCursor, SpansOnlyWhenWhollyInside) {
    const ByteCursor in(kBytes);
    EXPECT_EQ(in.bytes_at(7, 2).size(), 2u);
    EXPECT_TRUE(in.bytes_at(8, 2).empty());
    EXPECT_EQ(in.bytes_from(7).size(), 2u);
    EXPECT_TRUE(in.bytes_from(9).empty());
    EXPECT_TRUE(in.bytes_from(100).empty());
    const std::vector<uint8_t> one_double{0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    // Bytes 00 .. F0 3F are 0x3FF0000000000000 little-endian, the IEEE double 1.0.
    EXPECT_EQ(ByteCursor(one_double).f64_at(0), 1.0);
}

}  // namespace
}  // namespace quelix
