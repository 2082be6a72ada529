#include "gfx/segment_set.h"

#include <gtest/gtest.h>

namespace quelix {
namespace {

TEST(SegmentSet, EachSegmentOnceUntilCleared) {
    SegmentSet set;
    EXPECT_TRUE(set.insert({1, 2}, {3, 4}));
    EXPECT_FALSE(set.insert({1, 2}, {3, 4}));
    // The way it runs and where it lies tell segments apart.
    EXPECT_TRUE(set.insert({3, 4}, {1, 2}));
    EXPECT_TRUE(set.insert({-1, 2}, {3, 4}));
    EXPECT_TRUE(set.insert({1, 2}, {3, -4}));
    // Far more than the first table holds: it grows and keeps them all.
    for (int i = 0; i < 5000; ++i) EXPECT_TRUE(set.insert({i, -i}, {i + 1, -i})) << i;
    for (int i = 0; i < 5000; ++i) EXPECT_FALSE(set.insert({i, -i}, {i + 1, -i})) << i;
    set.clear();
    EXPECT_TRUE(set.insert({1, 2}, {3, 4}));
    // Cleared with few entries in a large table, and refilled.
    set.clear();
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(set.insert({i, i}, {i, i + 1}));
    EXPECT_FALSE(set.insert({7, 7}, {7, 8}));
}

// Ends beyond 16-bit coordinates are not kept, so they never pass for
// segments within range that pack alike.
TEST(SegmentSet, FarSegmentsAreAlwaysNew) {
    SegmentSet set;
    for (const QPoint far : {QPoint(40000, 0), QPoint(0, -40000), QPoint(65536 + 3, 4)}) {
        EXPECT_TRUE(set.insert(far, {1, 1}));
        EXPECT_TRUE(set.insert(far, {1, 1}));
        EXPECT_TRUE(set.insert({1, 1}, far));
    }
    EXPECT_TRUE(set.insert({3, 4}, {1, 1}));
    EXPECT_EQ(set.size(), 1u);
}

}  // namespace
}  // namespace quelix
