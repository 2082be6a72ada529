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

}  // namespace
}  // namespace quelix
