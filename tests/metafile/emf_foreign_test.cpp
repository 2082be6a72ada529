// Enhanced metafiles as other programs write them, built record by record
// and looked at pixel by pixel.
#include "gfx/emf_records.h"
#include "metafile_builders.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <string_view>
#include <tuple>

namespace quelix {
namespace {

using test::EmfBuilder;
using test::f32;
using test::render_emf;

// COLORREF keeps red in the low byte, so 0x0000FF is red and 0xFF0000 is blue. The QRgb pixel
// constants below are the other way round, with blue low and a full alpha byte on top.
constexpr uint32_t kRed = 0x0000FF;   // COLORREF
constexpr uint32_t kBlue = 0xFF0000;
// Passed to SelectObject in place of a slot number. The tests select it so rectangles and polygons
// get no outline, and a checked pixel shows only the brush colour.
constexpr uint32_t kNullPen = 0x80000008;
// QImage::pixel returns ARGB with the alpha byte, so every expected pixel carries 0xFF on top.
// kWhitePixel is what the tests expect wherever nothing was drawn.
constexpr QRgb kRedPixel = 0xFFFF0000, kBluePixel = 0xFF0000FF, kWhitePixel = 0xFFFFFFFF;

// Writes each pair as two 16-bit values, x then y, in the order given. A negative coordinate goes
// in as its uint16_t bit pattern, so (-1, 2) is written as 0xFFFF then 2.
std::vector<uint8_t> points16(std::initializer_list<std::pair<int16_t, int16_t>> points) {
    std::vector<uint8_t> out;
    for (const auto& [x, y] : points) {
        test::put16(out, static_cast<uint16_t>(x));
        test::put16(out, static_cast<uint16_t>(y));
    }
    return out;
}

// A red solid brush in slot 1 and no outline: shapes show as their fill.
EmfBuilder red_fill(int32_t width = 100, int32_t height = 100) {
    // The brush is created in slot 1 before SelectObject names slot 1, so the order of these
    // records matters. The null pen is selected last, replacing whatever pen the picture starts
    // with.
    EmfBuilder emf(width, height);
    emf.add(emf::kCreateBrushIndirect, {1, emf::kBrushSolid, kRed, 0})
        .add(emf::kSelectObject, {1})
        .add(emf::kSelectObject, {kNullPen});
    return emf;
}

// A short wrapper for QImage::pixel, so comparisons include the alpha byte.
QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y); }

TEST(EmfForeignTest, PolygonsFillByTheirFillMode) {
    // Two squares drawn the same way round: the inner one is a hole only
    // with the alternate rule.
    const auto squares = points16({{10, 10}, {90, 10}, {90, 90}, {10, 90}, {30, 30}, {70, 30}, {70, 70}, {30, 70}});
    // The check at (50, 50) expects white only when the mode is 1. So 1 is the rule that makes the
    // inner square a hole, and 2 fills it.
    for (const uint32_t mode : {1u, 2u}) {
        EmfBuilder emf = red_fill();
        std::vector<uint8_t> data;
        // One point count per polygon, 4 and 4. Together they must add up to the total of 8 given
        // in the record's words.
        test::put32(data, 4);
        test::put32(data, 4);
        data.insert(data.end(), squares.begin(), squares.end());
        // The PolyPolygon16 words are the bounds 0,0,99,99, then 2 polygons and 8 points, followed
        // by the counts and points in data.
        emf.add(emf::kSetPolyFillMode, {mode}).add(emf::kPolyPolygon16, {0, 0, 99, 99, 2, 8}, data);
        const QImage image = render_emf(emf.finish(), 100, 100);
        // (20, 50) lies between the outer square (10..90) and the inner one (30..70), so it is red
        // under either rule. (95, 95) lies outside both squares.
        EXPECT_EQ(at(image, 20, 50), kRedPixel);
        EXPECT_EQ(at(image, 50, 50), mode == 1 ? kWhitePixel : kRedPixel) << mode;
        EXPECT_EQ(at(image, 95, 95), kWhitePixel);
    }
}

// TriVertex entries: x, y and 16-bit red, green, blue, alpha.
std::vector<uint8_t> tri_vertices(std::initializer_list<std::tuple<int32_t, int32_t, QRgb>> vertices) {
    std::vector<uint8_t> out;
    for (const auto& [x, y, rgb] : vertices) {
        test::put32(out, static_cast<uint32_t>(x));
        test::put32(out, static_cast<uint32_t>(y));
        for (const int c : {qRed(rgb), qGreen(rgb), qBlue(rgb), 0}) test::put16(out, static_cast<uint16_t>(c << 8));
    }
    return out;
}

TEST(EmfForeignTest, GradientFillsShadeBetweenTheirVertices) {
    // One gradient mode, its vertex numbers (two per rectangle, three per triangle) and a probe
    // point with the red level expected there.
    struct Case {
        uint32_t mode;
        std::vector<uint32_t> objects;
        int x, y;      // a point inside, and how red it is there
        int red;
    };
    // Red at the top-left corner, blue at the bottom-right and bottom-left.
    const Case cases[] = {{0, {0, 1}, 50, 50, 128}, {1, {0, 1}, 50, 50, 128}, {2, {0, 1, 2}, 20, 60, 102}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::vector<uint8_t> data = tri_vertices({{0, 0, kRedPixel}, {100, 100, kBluePixel}, {0, 100, kBluePixel}});
        // The vertex numbers follow the vertices in the data; their count is the word 1 (one
        // object) in the record.
        for (const uint32_t v : c.objects) test::put32(data, v);
        EmfBuilder emf(100, 100);
        // The words are the bounds, then 3 vertices, 1 object and the mode.
        emf.add(emf::kGradientFill, {0, 0, 99, 99, 3, 1, c.mode}, data);
        const QImage image = render_emf(emf.finish(), 100, 100);
        // (2, 10) sits close to the red corner in every mode: about 0.9 red for mode 1 and for the
        // triangle. (10, 97) is near the blue bottom for mode 1 and the triangle (0.97 blue
        // there). Green stays 0 because no vertex has any green.
        const QRgb start = at(image, 2, 10), end = at(image, 10, 97), middle = at(image, c.x, c.y);
        EXPECT_GT(qRed(start), 200);
        EXPECT_LT(qBlue(start), 60);
        EXPECT_EQ(qGreen(start), 0);
        if (c.mode != 0) {  // across, the bottom-left is still red
            EXPECT_GT(qBlue(end), 200);
            EXPECT_LT(qRed(end), 60);
        }
        // Every vertex is pure red or pure blue, so along the gradient the red and blue of a pixel
        // should add up to about 255. The second check leans on that.
        EXPECT_NEAR(qRed(middle), c.red, 40);
        EXPECT_NEAR(qBlue(middle), 255 - c.red, 40);
    }
    // A vertex number past the vertices draws nothing.
    std::vector<uint8_t> data = tri_vertices({{0, 0, kRedPixel}, {100, 100, kBluePixel}});
    // Vertex number 7 is far past the two vertices written, while 0 is valid.
    test::put32(data, 0);
    test::put32(data, 7);
    EmfBuilder emf(100, 100);
    emf.add(emf::kGradientFill, {0, 0, 99, 99, 2, 1, 0}, data);
    // The status starts as malformed, so the check below passes only if rendering reports ok. A
    // bad vertex number is tolerated, unlike the refused records at the end of this file.
    EmfStatus status = EmfStatus::malformed;
    EXPECT_EQ(test::ink_pixels(render_emf(emf.finish(), 100, 100, &status)), 0);
    EXPECT_EQ(status, EmfStatus::ok);
}

// A path of one triangle (x, y of its corners), closed with CloseFigure.
EmfBuilder& triangle_path(EmfBuilder& emf, std::array<uint32_t, 6> c) {
    // Only the path is built here. The caller chains FillPath or SelectClipPath after EndPath,
    // which is why the builder is returned.
    return emf.add(emf::kBeginPath, {})
        .add(emf::kMoveToEx, {c[0], c[1]})
        .add(emf::kLineTo, {c[2], c[3]})
        .add(emf::kLineTo, {c[4], c[5]})
        .add(emf::kCloseFigure, {})
        .add(emf::kEndPath, {});
}

TEST(EmfForeignTest, BezierPathAndRectangleShapes) {
    // The picture is 200 wide: the triangle goes on the left, the round rectangle and pie on the
    // right.
    EmfBuilder emf = red_fill(200, 100);
    // A path: a triangle closed with CloseFigure and filled.
    triangle_path(emf, {10, 10, 90, 10, 50, 90}).add(emf::kFillPath, {0, 0, 99, 99});
    // A round rectangle and a pie on the right half.
    emf.add(emf::kRoundRect, {110, 10, 190, 40, 20, 20});
    // The box is 110..190 by 50..100 with its centre at (150, 75). The radial points lie due east
    // (190, 75) and due north (150, 50). Under the default counterclockwise arc direction, that is
    // the upper-right quarter of the ellipse.
    emf.add(emf::kPie, {110, 50, 190, 100, 190, 75, 150, 50});  // from 3 o'clock to 12
    const QImage image = render_emf(emf.finish(), 200, 100);
    // At y = 30 the triangle spans x 20..80, so (50, 30) is inside. At y = 80 it narrows to about
    // x 45..55, so (15, 80) is outside.
    EXPECT_EQ(at(image, 50, 30), kRedPixel);
    EXPECT_EQ(at(image, 15, 80), kWhitePixel);
    EXPECT_EQ(at(image, 150, 25), kRedPixel);
    EXPECT_EQ(at(image, 111, 11), kWhitePixel);  // the rounded corner
    EXPECT_EQ(at(image, 165, 65), kRedPixel);    // inside the quarter
    EXPECT_EQ(at(image, 130, 90), kWhitePixel);  // the rest of the ellipse
}

TEST(EmfForeignTest, BezierCurvePassesItsMidpoint) {
    EmfBuilder emf(100, 100);
    // The words are the bounds and 4 points: one start, two control points and one end of a single
    // cubic segment. No pen is selected, so the picture's default pen draws it.
    emf.add(emf::kPolyBezier16, {0, 0, 99, 99, 4}, points16({{10, 50}, {30, 10}, {70, 90}, {90, 50}}));
    const QImage image = render_emf(emf.finish(), 100, 100);
    // B(0.5) = (50, 50); the curve rises first, so (30, 40) is on its way.
    EXPECT_NE(at(image, 50, 50), kWhitePixel);
    // The curve's y never drops below about 38 (38.5 near t = 0.2), so the curve cannot reach y =
    // 20.
    EXPECT_EQ(at(image, 50, 20), kWhitePixel);
}

TEST(EmfForeignTest, WorldTransformMovesShapes) {
    EmfBuilder emf = red_fill();
    // The six floats are the matrix eM11, eM12, eM21, eM22, eDx, eDy. This one only moves by 50 in
    // x, so the first rectangle lands at 50..70.
    emf.add(emf::kSetWorldTransform, {f32(1), f32(0), f32(0), f32(1), f32(50), f32(0)})
        .add(emf::kRectangle, {0, 0, 20, 20})
        .add(emf::kModifyWorldTransform, {f32(2), f32(0), f32(0), f32(2), f32(0), f32(0), 2})  // scale first
        .add(emf::kRectangle, {0, 20, 10, 30});
    const QImage image = render_emf(emf.finish(), 100, 100);
    // (60, 10) is inside the moved rectangle. (10, 10) is where it would have been without the
    // transform.
    EXPECT_EQ(at(image, 60, 10), kRedPixel);
    EXPECT_EQ(at(image, 10, 10), kWhitePixel);
    EXPECT_EQ(at(image, 65, 50), kRedPixel);  // x 50 + 2 * 0..10, y 40..60
}

TEST(EmfForeignTest, ClipRectanglesAndSavedStates) {
    EmfBuilder emf = red_fill();
    // SaveDC comes before the clip, so RestoreDC -1 (the most recent save) takes the clip back
    // off. The second rectangle is then cut only by the excluded bottom-left square.
    emf.add(emf::kSaveDC, {})
        .add(emf::kIntersectClipRect, {0, 0, 50, 100})
        .add(emf::kRectangle, {0, 0, 100, 50})
        .add(emf::kRestoreDC, {static_cast<uint32_t>(-1)})
        .add(emf::kExcludeClipRect, {0, 50, 50, 100})
        .add(emf::kRectangle, {0, 50, 100, 100});
    const QImage image = render_emf(emf.finish(), 100, 100);
    // The first rectangle covers the top half but is clipped to the left half, so only (25, 25) of
    // the top row is red.
    EXPECT_EQ(at(image, 25, 25), kRedPixel);
    EXPECT_EQ(at(image, 75, 25), kWhitePixel);  // clipped away
    EXPECT_EQ(at(image, 25, 75), kWhitePixel);  // excluded
    EXPECT_EQ(at(image, 75, 75), kRedPixel);    // the restored clip lets it through
}

using Rects = std::vector<std::array<uint32_t, 4>>;

// A region of rectangles (device units) for ExtSelectClipRgn.
std::vector<uint8_t> region_data(const Rects& rects) {
    // A 32-byte region header of eight words: its own size, 1, the rectangle count, the
    // rectangles' byte size (16 each), and fixed bounds 0,0,100,100 whatever the rectangles are.
    // For one rectangle the result is 32 + 16 = 48 bytes.
    std::vector<uint8_t> out;
    for (const uint32_t v : {32u, 1u, static_cast<uint32_t>(rects.size()), static_cast<uint32_t>(rects.size() * 16), 0u,
                             0u, 100u, 100u})
        test::put32(out, v);
    for (const auto& rect : rects)
        for (const uint32_t v : rect) test::put32(out, v);
    return out;
}

TEST(EmfForeignTest, RegionClipAndFilledRegion) {
    const std::vector<uint8_t> region = region_data({{0, 0, 50, 50}});
    EmfBuilder emf(100, 100);
    // This brush is created but not selected until after the clip. FillRgn names it by its slot,
    // 1, in its own words.
    emf.add(emf::kCreateBrushIndirect, {1, emf::kBrushSolid, kBlue, 0});
    std::vector<uint8_t> fill_data = region;
    // The words are the bounds, then the region's byte size and the brush slot.
    emf.add(emf::kFillRgn, {50, 50, 99, 99, static_cast<uint32_t>(region.size()), 1}, fill_data);
    std::vector<uint8_t> clip_data = region;
    // Mode 5 is the same mode the clip cases below describe as a region copied over the clip. Here
    // the clip becomes the top-left square.
    emf.add(emf::kExtSelectClipRgn, {static_cast<uint32_t>(region.size()), 5}, clip_data);
    emf.add(emf::kSelectObject, {1}).add(emf::kRectangle, {0, 0, 100, 100});
    const QImage image = render_emf(emf.finish(), 100, 100);
    // The full-picture rectangle drawn after the clip inks only inside the square, so (75, 75)
    // stays white.
    EXPECT_EQ(at(image, 25, 25), kBluePixel);
    EXPECT_EQ(at(image, 75, 75), kWhitePixel);
}

// A clip rectangle, then a region combined with it in `mode` (RGN_*).
std::function<void(EmfBuilder&)> rect_and_region(std::array<uint32_t, 4> rect, uint32_t mode, Rects rects) {
    // The lambda captures by value because it runs later, inside the test loop, after this
    // function has returned. The region bytes are built only when it runs.
    return [=](EmfBuilder& emf) {
        const std::vector<uint8_t> region = region_data(rects);
        emf.add(emf::kIntersectClipRect, {rect[0], rect[1], rect[2], rect[3]})
            .add(emf::kExtSelectClipRgn, {static_cast<uint32_t>(region.size()), mode}, region);
    };
}

TEST(EmfForeignTest, ClippedShapesInkOnlyInsideTheirClip) {
    struct Case {
        const char* what;
        std::function<void(EmfBuilder&)> clip;
        std::vector<std::pair<int, int>> inside, outside;
    };
    // Each case's expectations follow from its rectangles. For XOR, 0..60 and 40..100 cancel over
    // 40..60. For the offset, 0..40 moved by 50 becomes 50..90. For AND, the left half meets two
    // strips, y 0..20 and 80..100, so (25, 50) falls between them.
    const Case cases[] = {
        {"two intersections keep their overlap",
         [](EmfBuilder& e) {
             e.add(emf::kIntersectClipRect, {0, 0, 50, 100}).add(emf::kIntersectClipRect, {0, 50, 100, 100});
         },
         {{25, 75}},
         {{25, 25}, {75, 75}}},
        {"two exclusions leave the rest",
         [](EmfBuilder& e) {
             e.add(emf::kExcludeClipRect, {0, 0, 50, 100}).add(emf::kExcludeClipRect, {0, 50, 100, 100});
         },
         {{75, 25}},
         {{25, 25}, {25, 75}, {75, 75}}},
        {"an offset clip moves",
         [](EmfBuilder& e) { e.add(emf::kIntersectClipRect, {0, 0, 40, 40}).add(emf::kOffsetClipRgn, {50, 50}); },
         {{75, 75}},
         {{20, 20}, {95, 95}}},
        {"a region ANDed with a rectangle", rect_and_region({0, 0, 50, 100}, 1, {{0, 0, 100, 20}, {0, 80, 100, 100}}),
         {{25, 10}, {25, 90}},
         {{75, 10}, {25, 50}}},
        {"a region ORed", rect_and_region({0, 0, 50, 50}, 2, {{50, 50, 100, 100}}), {{25, 25}, {75, 75}},
         {{75, 25}, {25, 75}}},
        {"a region XORed", rect_and_region({0, 0, 60, 100}, 3, {{40, 0, 100, 100}}), {{20, 50}, {80, 50}}, {{50, 50}}},
        {"a region taken away", rect_and_region({0, 0, 100, 50}, 4, {{0, 0, 50, 100}}), {{75, 25}},
         {{25, 25}, {75, 75}}},
        {"a region copied over the clip", rect_and_region({0, 0, 50, 50}, 5, {{50, 50, 100, 100}}), {{75, 75}},
         {{25, 25}}},
        {"the clip rectangle in the world transform of its record",
         [](EmfBuilder& e) {
             // Scaling by 2 puts the clip at 50..100. The identity set afterwards must not move it
             // back, since the clip keeps the transform in force when its record was read.
             e.add(emf::kSetWorldTransform, {f32(2), f32(0), f32(0), f32(2), f32(0), f32(0)})
                 .add(emf::kIntersectClipRect, {25, 25, 50, 50})
                 .add(emf::kModifyWorldTransform, {f32(1), f32(0), f32(0), f32(1), f32(0), f32(0), 1});
         },
         {{75, 75}},
         {{40, 40}, {25, 75}}},
        {"a triangular clip path",
         [](EmfBuilder& e) {
             // The triangle holds the points with x + y < 100, so (20, 20) is inside and (60, 60)
             // is just out.
             triangle_path(e, {0, 0, 100, 0, 0, 100}).add(emf::kSelectClipPath, {1});
         },
         {{20, 20}},
         {{80, 80}, {60, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmfBuilder emf = red_fill();
        // The clip goes after red_fill's brush and pen and before the rectangle covering the whole
        // picture. Any pixel left white was removed by the clip.
        c.clip(emf);
        emf.add(emf::kRectangle, {0, 0, 100, 100});
        const QImage image = render_emf(emf.finish(), 100, 100);
        for (const auto& [x, y] : c.inside) EXPECT_EQ(at(image, x, y), kRedPixel) << x << "," << y;
        for (const auto& [x, y] : c.outside) EXPECT_EQ(at(image, x, y), kWhitePixel) << x << "," << y;
    }
}

TEST(EmfForeignTest, HatchedBrushAndWidePen) {
    EmfBuilder emf(100, 100);
    // Background mode 1 is set before the hatched fill. The counts below then need white between
    // the blue lines, so the gaps between hatch lines stay unpainted.
    emf.add(emf::kSetBkMode, {1})
        .add(emf::kCreateBrushIndirect, {1, emf::kBrushHatched, kBlue, 4})  // HS_CROSS
        .add(emf::kSelectObject, {1})
        .add(emf::kSelectObject, {kNullPen})
        .add(emf::kRectangle, {0, 0, 50, 50})
        // A geometric pen 10 units wide.
        .add(emf::kExtCreatePen, {2, 0, 0, 0, 0, 0x00010000, 10, 0, kRed, 0, 0})
        .add(emf::kSelectObject, {2})
        .add(emf::kMoveToEx, {60, 80})
        .add(emf::kLineTo, {95, 80});
    const QImage image = render_emf(emf.finish(), 100, 100);
    int blue = 0, white = 0;
    // Only x and y 5..44 are sampled, inside the 0..50 rectangle and away from its edges. Of those
    // 1600 pixels, more than 50 must be blue and more than 50 white.
    for (int y = 5; y < 45; ++y) {
        for (int x = 5; x < 45; ++x) {
            blue += at(image, x, y) == kBluePixel;
            white += at(image, x, y) == kWhitePixel;
        }
    }
    EXPECT_GT(blue, 50);
    EXPECT_GT(white, 50);
    // A width of 10 around y = 80 covers 75..85, so (78, 83) is inside the stroke.
    EXPECT_EQ(at(image, 78, 83), kRedPixel);  // 3 units off the line's middle
}

TEST(EmfForeignTest, TextInTheFileFont) {
    // A 92-byte LOGFONT: a negative height at offset 0, a word at offset 16, and the face name as
    // UTF-16 from offset 28. The rest is zero, so the name ends with a zero unit.
    std::vector<uint8_t> font(92, 0);
    put_le32(font.data(), static_cast<uint32_t>(-40));  // character height
    put_le32(font.data() + 16, 700);
    const std::u16string face = u"Sans Serif";
    for (std::size_t i = 0; i < face.size(); ++i) put_le16(font.data() + 28 + 2 * i, face[i]);
    std::vector<uint8_t> text;
    // Iterating the u"HH" literal also visits its terminating zero. The test drops it so only two
    // units are written, matching the count of 2 in the record.
    for (const char16_t c : u"HH") {
        if (c != 0) test::put16(text, c);
    }
    EmfBuilder emf(200, 100);
    // The ExtTextOutW words are the bounds, graphics mode 1, x and y scales of 1, the reference
    // point (20, 70), 2 characters, and string offset 76. That offset is the 8-byte record header
    // plus these 17 words, so the text starts right after them. Then come options 0, an empty
    // rectangle and no advances.
    emf.add(emf::kExtCreateFontIndirectW, {1}, font)
        .add(emf::kSelectObject, {1})
        .add(emf::kSetBkMode, {1})
        .add(emf::kSetTextColor, {kBlue})
        .add(emf::kSetTextAlign, {24})  // baseline
        .add(emf::kExtTextOutW, {0, 0, 199, 99, 1, f32(1), f32(1), 20, 70, 2, 76, 0, 0, 0, 0, 0, 0}, text);
    const QImage image = render_emf(emf.finish(), 200, 100);
    int ink = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) ink += at(image, x, y) != kWhitePixel;
    EXPECT_GT(ink, 100);
    // H has no descender and the baseline is at y = 70, so row 80 must be blank across the
    // picture.
    for (int x = 0; x < 200; ++x) EXPECT_EQ(at(image, x, 80), kWhitePixel) << x;  // below the baseline
}

// A 2 x 2 checkerboard as a DIB: one bit per pixel with a colour table of
// `zero` and `one`, or 24 bits per pixel of the same colours.
std::vector<uint8_t> checkerboard_dib(uint16_t bits_per_pixel, QRgb zero, QRgb one) {
    // A 40-byte BITMAPINFOHEADER: its size, width 2, height 2, one plane and the bit depth. The
    // image size at offset 20 is filled in once the pixel bytes are known.
    std::vector<uint8_t> info(40, 0);
    put_le32(info.data(), 40);
    put_le32(info.data() + 4, 2);
    put_le32(info.data() + 8, 2);
    put_le16(info.data() + 12, 1);
    put_le16(info.data() + 14, bits_per_pixel);
    const auto bgr = [](QRgb c) { return std::vector<uint8_t>{static_cast<uint8_t>(qBlue(c)), static_cast<uint8_t>(qGreen(c)),
                                                              static_cast<uint8_t>(qRed(c))}; };
    std::vector<uint8_t> bits;
    // With one bit per pixel the info grows by two 4-byte colour entries (blue, green, red, 0) to
    // 48 bytes. Each row is one used byte padded to four.
    if (bits_per_pixel == 1) {
        for (const QRgb c : {zero, one}) {
            const std::vector<uint8_t> entry = bgr(c);
            info.insert(info.end(), entry.begin(), entry.end());
            info.push_back(0);
        }
        bits = {0x40, 0, 0, 0, 0x80, 0, 0, 0};  // rows 01 and 10
    } else {
        // Each 24-bit row holds 2 pixels of 3 bytes plus 2 padding bytes, so every row is 8 bytes,
        // the same total as the one-bit rows.
        for (const auto& row : {std::array{zero, one}, std::array{one, zero}}) {
            for (const QRgb c : row) {
                const std::vector<uint8_t> pixel = bgr(c);
                bits.insert(bits.end(), pixel.begin(), pixel.end());
            }
            bits.insert(bits.end(), {0, 0});
        }
    }
    std::vector<uint8_t> out = info;
    out.insert(out.end(), bits.begin(), bits.end());
    // Both depths give 8 bytes of pixels: two rows of four bytes.
    put_le32(out.data() + 20, static_cast<uint32_t>(bits.size()));  // image size
    return out;
}

TEST(EmfForeignTest, PatternBrushesPaintTheirPixels) {
    constexpr QRgb kGreenPixel = 0xFF00FF00, kBlackPixel = 0xFF000000;
    struct Case {
        const char* what;
        uint32_t type;
        uint16_t bits_per_pixel;
        std::set<QRgb> colours;
    } const cases[] = {
        {"a one-bit DIB pattern in its own colours", emf::kCreateDIBPatternBrushPt, 1, {kRedPixel, kBluePixel}},
        {"a 24-bit DIB pattern", emf::kCreateDIBPatternBrushPt, 24, {kRedPixel, kBluePixel}},
        {"a monochrome brush in the text and background colours", emf::kCreateMonoBrush, 1,
         {kGreenPixel, kBlackPixel}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> dib = checkerboard_dib(c.bits_per_pixel, kRedPixel, kBluePixel);
        // 48 bytes is the header plus the two-entry colour table of the one-bit DIB. The 24-bit
        // DIB has no table, so it stays at 40.
        const auto info_size = static_cast<uint32_t>(c.bits_per_pixel == 1 ? 48 : 40);
        EmfBuilder emf(100, 100);
        // COLORREF 0x00FF00 is green and 0 is black. These are the colours the monochrome case
        // expects in place of the DIB's own red and blue.
        emf.add(emf::kSetTextColor, {0x00FF00}).add(emf::kSetBkColor, {0});
        // The words are slot 1, a usage word, the info offset 32 (the 8-byte header plus these six
        // words), the info size, the pixel offset right after it, and the pixel size.
        emf.add(c.type, {1, 0, 32, info_size, 32 + info_size, static_cast<uint32_t>(dib.size()) - info_size}, dib)
            .add(emf::kSelectObject, {1})
            .add(emf::kSelectObject, {kNullPen})
            .add(emf::kRectangle, {10, 10, 90, 90});
        const QImage image = render_emf(emf.finish(), 100, 100);
        std::set<QRgb> seen;
        // Sampling stays inside the 10..90 rectangle. The set must equal the two expected colours
        // exactly, so any blended or third colour fails.
        for (int y = 20; y < 80; ++y)
            for (int x = 20; x < 80; ++x) seen.insert(at(image, x, y));
        EXPECT_EQ(seen, c.colours);
        EXPECT_EQ(at(image, 5, 5), kWhitePixel);
    }
}

// The binary raster operation combines a blue brush with a red picture;
// RestoreDC brings the operation saved back. Bitmaps are not affected.
TEST(EmfForeignTest, BinaryRasterOperationsOfPensAndBrushes) {
    struct Case {
        uint32_t rop2;
        QRgb pixel;
    } const cases[] = {
        {1, 0xFF000000},  {6, 0xFF00FFFF},  {7, 0xFFFF00FF},  {9, 0xFF000000},
        {11, kRedPixel},  {13, kBluePixel}, {15, 0xFFFF00FF}, {16, kWhitePixel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rop2);
        EmfBuilder emf = red_fill();
        // red_fill's null pen keeps outlines out, so each rectangle shows only its brush combined
        // with what lies under it.
        emf.add(emf::kRectangle, {0, 0, 100, 100})
            .add(emf::kCreateBrushIndirect, {2, emf::kBrushSolid, kBlue, 0})
            .add(emf::kSelectObject, {2})
            .add(emf::kSaveDC, {})
            .add(emf::kSetROP2, {c.rop2})
            .add(emf::kRectangle, {0, 0, 50, 100})
            .add(emf::kRestoreDC, {0xFFFFFFFF})
            .add(emf::kRectangle, {50, 0, 100, 50});
        const QImage image = render_emf(emf.finish(), 100, 100);
        EXPECT_EQ(at(image, 25, 50), c.pixel);
        EXPECT_EQ(at(image, 75, 25), kBluePixel);
        EXPECT_EQ(at(image, 75, 75), kRedPixel);
    }
}

// A monochrome brush takes the colours in effect when it draws, not those
// of when it was made: programs make one solid pattern and colour it by
// setting the text colour, also after RestoreDC.
TEST(EmfForeignTest, MonochromeBrushFollowsTheColoursWhenItDraws) {
    std::vector<uint8_t> dib = checkerboard_dib(1, kRedPixel, kBluePixel);
    // Byte 48 is where the pixels start, after the 40-byte header and the two colour entries.
    // Zeroing them all makes every pixel take the text colour.
    std::fill(dib.begin() + 48, dib.end(), 0);  // all 0 bits: the text colour alone
    const auto brush = [&](EmfBuilder& emf) -> EmfBuilder& {
        // The words are slot 1, usage word 2, and the info and pixel offsets and sizes for the
        // 48-byte info.
        return emf.add(emf::kCreateMonoBrush, {1, 2, 32, 48, 80, static_cast<uint32_t>(dib.size()) - 48}, dib);
    };
    EmfBuilder emf(100, 100);
    // The text colour is black when the brush is made. If the brush froze its colours at creation
    // it would paint black, not the red expected at (25, 25).
    emf.add(emf::kSetTextColor, {0}).add(emf::kSelectObject, {kNullPen}).add(emf::kSelectObject, {0x80000005});
    brush(emf)
        .add(emf::kSelectObject, {1})
        .add(emf::kSetTextColor, {kRed})
        .add(emf::kRectangle, {0, 0, 50, 50})
        .add(emf::kSaveDC, {})
        .add(emf::kSetTextColor, {kBlue})
        .add(emf::kRectangle, {50, 0, 100, 50})
        .add(emf::kRestoreDC, {0xFFFFFFFF})
        .add(emf::kRectangle, {0, 50, 50, 100})
        .add(emf::kSetTextColor, {0x00FF00})
        .add(emf::kSelectObject, {0x80000000})  // white stock brush: no longer coloured
        .add(emf::kRectangle, {50, 50, 100, 100});
    const QImage image = render_emf(emf.finish(), 100, 100);
    EXPECT_EQ(at(image, 25, 25), kRedPixel);
    EXPECT_EQ(at(image, 75, 25), kBluePixel);
    EXPECT_EQ(at(image, 25, 75), kRedPixel);
    EXPECT_EQ(at(image, 75, 75), kWhitePixel);
}

// An EXTTEXTOUTW of 16-bit units at (x, y) with its advances when `dx` is
// set; `rect` clips when the options ask for it.
void add_text(EmfBuilder& emf, std::u16string_view text, uint32_t options, bool dx, std::array<uint32_t, 4> rect = {}) {
    std::vector<uint8_t> data;
    for (const char16_t c : text) test::put16(data, c);
    // Rounds the string up to a multiple of four bytes. For example, three units are 6 bytes, and
    // (6 + 3) & ~3 gives 8.
    data.resize((data.size() + 3) & ~std::size_t{3}, 0);
    // The string starts at offset 76, so the advances follow right after its padded bytes. With
    // three characters, off_dx is 76 + 8 = 84.
    const auto off_dx = dx ? static_cast<uint32_t>(76 + data.size()) : 0u;
    if (dx)
        for (std::size_t i = 0; i < text.size(); ++i) test::put32(data, 30);
    // The same fixed words as in TextInTheFileFont, but with the character count, options, clip
    // rectangle and advance offset filled in from the arguments.
    emf.add(emf::kExtTextOutW,
            {0, 0, 199, 99, 1, f32(1), f32(1), 20, 70, static_cast<uint32_t>(text.size()), 76, options, rect[0], rect[1],
             rect[2], rect[3], off_dx},
            data);
}

TEST(EmfForeignTest, TextRecordsInk) {
    constexpr uint32_t kGlyphIndex = 0x10, kRtlReading = 0x100;
    struct Case {
        const char* what;
        std::u16string face;
        uint32_t align;
        void (*text)(EmfBuilder&);
        bool ink;
    } const cases[] = {
        {"characters", u"Sans Serif", 24, [](EmfBuilder& e) { add_text(e, u"Hx", 0, false); }, true},
        {"glyph numbers with advances in a font we lack", u"David", 24 | kRtlReading,
         [](EmfBuilder& e) { add_text(e, u"\x0024\x0030\x0040", kGlyphIndex, true); }, true},
        {"glyph numbers without advances", u"Sans Serif", 24,
         [](EmfBuilder& e) { add_text(e, u"\x0024\x0030", kGlyphIndex, false); }, true},
        {"glyph numbers clipped to a rectangle away from them", u"Sans Serif", 24,
         [](EmfBuilder& e) { add_text(e, u"\x0024\x0030", kGlyphIndex | kTextClipped, false, {150, 0, 199, 20}); },
         false},
        {"8-bit small text", u"Sans Serif", 24,
         [](EmfBuilder& e) {
             std::vector<uint8_t> text{'H', 'x', 0, 0};
             // The words are the point (20, 70), 2 characters, the option word, graphics mode 1
             // and the two scales. The two text bytes are padded to four.
             e.add(emf::kSmallTextOut, {20, 70, 2, 0x300, 1, f32(1), f32(1)}, text);  // no rectangle, 8-bit
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh 92-byte LOGFONT holding only the height and its own face
        // name.
        std::vector<uint8_t> font(92, 0);
        put_le32(font.data(), static_cast<uint32_t>(-40));  // character height
        for (std::size_t i = 0; i < c.face.size(); ++i) put_le16(font.data() + 28 + 2 * i, c.face[i]);
        EmfBuilder emf(200, 100);
        emf.add(emf::kExtCreateFontIndirectW, {1}, font)
            .add(emf::kSelectObject, {1})
            .add(emf::kSetBkMode, {1})
            .add(emf::kSetTextColor, {kBlue})
            .add(emf::kSetTextAlign, {c.align});
        c.text(emf);
        const QImage image = render_emf(emf.finish(), 200, 100);
        if (c.ink) {
            EXPECT_GT(test::ink_pixels(image), 50);
            // Every case that draws ink puts its baseline at y = 70, so row 90 must be empty.
            for (int x = 0; x < 200; ++x) EXPECT_EQ(at(image, x, 90), kWhitePixel) << x;  // below the baseline
        } else {
            // The clipping rectangle lies at 150..199 by 0..20, away from text placed at (20, 70),
            // so nothing may show.
            EXPECT_EQ(test::ink_pixels(image), 0);
        }
    }
}

TEST(EmfForeignTest, BitBltWithSourceAndRasterOperations) {
    // A 2 x 2 24-bit DIB, blue everywhere, stretched over 50 x 50.
    std::vector<uint8_t> info(40, 0);
    put_le32(info.data(), 40);
    put_le32(info.data() + 4, 2);
    put_le32(info.data() + 8, 2);
    put_le16(info.data() + 12, 1);
    put_le16(info.data() + 14, 24);
    // Two rows of two pixels. Each pixel is blue, green, red bytes 255, 0, 0, which is blue, and
    // each row ends with 2 padding bytes.
    std::vector<uint8_t> bits{255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0};
    std::vector<uint8_t> data = info;
    data.insert(data.end(), bits.begin(), bits.end());
    const uint32_t one = f32(1);
    EmfBuilder emf(100, 100);
    // StretchBlt's words run from the bounds through the destination 0,0,50,50, the operation,
    // source origin, identity matrix, background and usage. Then come the info offset 108 (the
    // 8-byte header plus these 25 words), info size 40, pixel offset 148 = 108 + 40, pixel size
    // 16, and the source size 2 × 2.
    emf.add(emf::kStretchBlt, {0, 0, 49, 49, 0, 0, 50, 50, kRopSrcCopy, 0, 0, one, 0, 0, one, 0, 0, 0, 0, 108, 40, 148,
                               16, 2, 2},
            data);
    // Blackness, then an inverted destination makes white again.
    emf.add(emf::kBitBlt, {50, 0, 99, 49, 50, 0, 50, 50, kRopBlackness, 0, 0, one, 0, 0, one, 0, 0, 0, 0, 0, 0, 0, 0});
    emf.add(emf::kBitBlt, {50, 50, 99, 99, 50, 50, 50, 50, kRopBlackness, 0, 0, one, 0, 0, one, 0, 0, 0, 0, 0, 0, 0, 0});
    // Inverting the black just painted over the bottom-right gives white. This tells it apart from
    // a blit that did nothing, which would leave the black.
    emf.add(emf::kBitBlt, {50, 50, 99, 99, 50, 50, 50, 50, kRopDstInvert, 0, 0, one, 0, 0, one, 0, 0, 0, 0, 0, 0, 0, 0});
    const QImage image = render_emf(emf.finish(), 100, 100);
    EXPECT_EQ(at(image, 25, 25), kBluePixel);
    EXPECT_EQ(at(image, 75, 25), 0xFF000000u);
    EXPECT_EQ(at(image, 75, 75), kWhitePixel);
}

// One broken record refuses the whole file before anything is drawn.
TEST(EmfForeignTest, MalformedRecordsAreRefused) {
    struct Case {
        const char* what;
        uint32_t type;
        std::vector<uint32_t> words;
    } const cases[] = {
        {"polyline count past the record", emf::kPolyline16, {0, 0, 9, 9, 1000, 0, 0}},
        {"poly-polygon counts past the points", emf::kPolyPolygon16, {0, 0, 9, 9, 1, 2, 5, 0, 0}},
        {"text past the record", emf::kExtTextOutW, {0, 0, 9, 9, 1, 0, 0, 0, 0, 500, 76, 0, 0, 0, 0, 0, 0}},
        {"dx past the record", emf::kExtTextOutW, {0, 0, 9, 9, 1, 0, 0, 0, 0, 1, 76, 0, 0, 0, 0, 0, 200, 65}},
        {"restore without a save", emf::kRestoreDC, {static_cast<uint32_t>(-1)}},
        {"restore by a positive index", emf::kRestoreDC, {1}},
        {"pen in slot 0", emf::kExtCreatePen, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"region rectangles past the data", emf::kExtSelectClipRgn, {32, 5, 32, 1, 9, 144, 0, 0, 9, 9}},
        {"pattern brush bitmap past the record", emf::kCreateDIBPatternBrushPt, {1, 0, 32, 40, 72, 4}},
        {"blit bitmap past the record", emf::kBitBlt, {0, 0, 1, 1, 0, 0, 1, 1, kRopSrcCopy, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 40, 140, 4}},
    };
    for (const Case& c : cases) {
        EmfBuilder emf(10, 10);
        emf.add(emf::kCreateBrushIndirect, {1, emf::kBrushSolid, kRed, 0}).add(emf::kSelectObject, {1});
        // This rectangle comes before the broken record. It still must not show, since the whole
        // file is refused.
        emf.add(emf::kRectangle, {0, 0, 10, 10});
        std::vector<uint8_t> data;
        for (const uint32_t w : c.words) test::put32(data, w);
        emf.add(c.type, {}, data);
        // The status starts at ok, so the check below passes only when the renderer reports
        // malformed.
        EmfStatus status = EmfStatus::ok;
        const QImage image = render_emf(emf.finish(), 10, 10, &status);
        EXPECT_EQ(status, EmfStatus::malformed) << c.what;
        EXPECT_EQ(test::ink_pixels(image), 0) << c.what;
    }
}

}  // namespace
}  // namespace quelix
