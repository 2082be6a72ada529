// The metafile clip: rectangles combine as regions, shapes as paths, and a
// combination too large to be cheap leaves the clip as it was.
#include "gfx/clip_region.h"

#include <QPolygonF>

#include <gtest/gtest.h>

namespace quelix {
namespace {

// The bounds every ClipRegion here starts from, covering -1000 to 999 on both axes, so each tested
// point lies well inside them.
const QRect kEverything(-1000, -1000, 2000, 2000);

// Rebuilds the clip's figures as one odd-even path and reports whether pixel p falls outside it.
// The figures come back flattened: counts gives how many consecutive points each figure takes, and
// at walks through points across all figures, so a figure of 4 points uses points[0..3] and the
// next one starts at points[4].
bool clips(const ClipRegion& clip, QPoint p) {
    std::vector<Point> points;
    std::vector<uint32_t> counts;
    clip.figures(points, counts);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    std::size_t at = 0;
    for (const uint32_t count : counts) {
        QPolygonF polygon;
        for (uint32_t i = 0; i < count; ++i, ++at) polygon << QPointF(points[at].x, points[at].y);
        path.addPolygon(polygon);
    }
    // Sampling the pixel centre, for example (2.5, 2.5) for pixel (2, 2), keeps the point off
    // rectangle edges, where contains() could go either way.
    return !path.contains(QPointF(p) + QPointF(0.5, 0.5));
}

TEST(ClipRegionTest, ModesCombineRectangles) {
    struct Case {
        const char* what;
        ClipMode mode;
        bool at_a, at_both, at_b, outside;  // whether each point is clipped away
    };
    // a = 0..10 square, b = 5..15 square.
    const Case cases[] = {
        {"intersect", ClipMode::intersect, true, false, true, true},
        {"unite", ClipMode::unite, false, false, false, true},
        {"xor", ClipMode::exclusive_or, false, true, false, true},
        {"subtract", ClipMode::subtract, false, true, true, true},
        {"copy", ClipMode::copy, true, false, false, true},
    };
    // With a covering 0..9 and b covering 5..14, (2, 2) lies in a only, (7, 7) in both, (12, 12)
    // in b only and (50, 50) in neither; each row of cases gives the clipped result of those four
    // points after a is combined with b.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClipRegion clip(kEverything);
        // Copy makes the clip exactly a whatever it held before, so the second combine always
        // starts from the same region.
        clip.combine(QRect(0, 0, 10, 10), ClipMode::copy);
        clip.combine(QRect(5, 5, 10, 10), c.mode);
        // Every mode here leaves less than kEverything, so the clip has to report itself active.
        EXPECT_TRUE(clip.active());
        EXPECT_EQ(clips(clip, {2, 2}), c.at_a);
        EXPECT_EQ(clips(clip, {7, 7}), c.at_both);
        EXPECT_EQ(clips(clip, {12, 12}), c.at_b);
        EXPECT_EQ(clips(clip, {50, 50}), c.outside);
    }
}

// A fresh clip is inactive with id 0. Subtracting a square punches a hole, translate must move
// that hole and give a new id, and reset returns the clip to inactive.
TEST(ClipRegionTest, NoClipUntilARegionComes) {
    ClipRegion clip(kEverything);
    EXPECT_FALSE(clip.active());
    EXPECT_EQ(clip.id(), 0u);
    clip.combine(QRect(0, 0, 10, 10), ClipMode::unite);  // more than everything is still everything
    EXPECT_FALSE(clip.active());
    clip.combine(QRect(0, 0, 10, 10), ClipMode::subtract);
    EXPECT_TRUE(clips(clip, {5, 5}));
    EXPECT_FALSE(clips(clip, {500, 500}));
    // The id is kept so the test can check that moving the clip changes it.
    const uint64_t id = clip.id();
    clip.translate(100, 0);
    EXPECT_NE(clip.id(), id);
    EXPECT_FALSE(clips(clip, {5, 5}));
    EXPECT_TRUE(clips(clip, {105, 5}));
    clip.reset();
    EXPECT_FALSE(clip.active());
}

TEST(ClipRegionTest, EmptyClipLetsNothingThrough) {
    ClipRegion clip(kEverything);
    clip.combine(QRect(0, 0, 10, 10), ClipMode::copy);
    clip.combine(QRect(20, 20, 10, 10), ClipMode::intersect);
    std::vector<Point> points;
    std::vector<uint32_t> counts;
    clip.figures(points, counts);
    EXPECT_EQ(counts, std::vector<uint32_t>{3});  // a figure without area, not "no clip"
    // An empty figure list would make clips() build an empty path and let every point through; the
    // zero-area figure instead keeps (5, 5), inside the first square, clipped.
    EXPECT_TRUE(clips(clip, {5, 5}));
}

// After a shape the clip is a path, and a rectangle still combines with it: (5, 5) lies in the
// subtracted square, (20, 20) inside the triangle because 20 + 20 < 100, and (80, 80) outside it
// because 160 > 100.
TEST(ClipRegionTest, ShapesBecomePathsAndRectanglesStillCombine) {
    ClipRegion clip(kEverything);
    QPainterPath triangle;
    triangle.addPolygon(QPolygonF({{0, 0}, {100, 0}, {0, 100}}));
    triangle.closeSubpath();
    clip.combine(triangle, ClipMode::copy);
    clip.combine(QRect(0, 0, 10, 10), ClipMode::subtract);
    EXPECT_TRUE(clips(clip, {5, 5}));
    EXPECT_FALSE(clips(clip, {20, 20}));
    EXPECT_TRUE(clips(clip, {80, 80}));
}

TEST(ClipRegionTest, TooComplexACombinationIsLeftOut) {
    ClipRegion clip(kEverything);
    // A checkerboard of holes: every row of holes adds its bands of
    // rectangles until the next hole would pass the cap.
    int holes = 0;
    // Holes are 2 by 2 at a 4-pixel pitch, and both loops stop once holes reaches kMaxClipRects +
    // 600, enough combinations to pass the cap.
    for (int y = -990; y < 990 && holes < kMaxClipRects + 600; y += 4)
        for (int x = -990; x < 990 && holes < kMaxClipRects + 600; x += 4, ++holes)
            clip.combine(QRect(x, y, 2, 2), ClipMode::subtract);
    std::vector<Point> points;
    std::vector<uint32_t> counts;
    clip.figures(points, counts);
    EXPECT_LE(counts.size(), static_cast<std::size_t>(kMaxClipRects));
    // More than half the cap in use shows that combinations kept being applied up to the cap
    // rather than being refused early.
    EXPECT_GT(counts.size(), static_cast<std::size_t>(kMaxClipRects / 2));
    EXPECT_TRUE(clips(clip, {-990, -990}));  // the first hole is kept
}

// The two squares overlap on 5..9: winding keeps (7, 7) and odd-even drops it, since it is covered
// twice. The third rectangle has zero width and so covers no pixel.
TEST(ClipRegionTest, RectanglesMergeByFillRule) {
    const std::vector<QRect> rects{{0, 0, 10, 10}, {5, 5, 10, 10}, {100, 100, 0, 5}};
    for (const bool odd_even : {false, true}) {
        SCOPED_TRACE(odd_even);
        const QRegion region = region_of_rects(rects, odd_even);
        EXPECT_TRUE(region.contains(QPoint(2, 2)));
        EXPECT_TRUE(region.contains(QPoint(12, 12)));
        EXPECT_EQ(region.contains(QPoint(7, 7)), !odd_even);
    }
    // No rectangles give an empty region.
    EXPECT_TRUE(region_of_rects({}, false).isEmpty());
}

}  // namespace
}  // namespace quelix
