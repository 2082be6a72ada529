// Enhanced metafiles as other programs write them, built record by record
// and looked at pixel by pixel.
#include "gfx/emf_records.h"
#include "metafile_builders.h"

#include <gtest/gtest.h>

#include <tuple>

namespace quelix {
namespace {

using test::EmfBuilder;
using test::f32;
using test::render_emf;

constexpr uint32_t kRed = 0x0000FF;   // COLORREF
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kNullPen = 0x80000008;
constexpr QRgb kRedPixel = 0xFFFF0000, kBluePixel = 0xFF0000FF, kWhitePixel = 0xFFFFFFFF;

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
    EmfBuilder emf(width, height);
    emf.add(emf::kCreateBrushIndirect, {1, emf::kBrushSolid, kRed, 0})
        .add(emf::kSelectObject, {1})
        .add(emf::kSelectObject, {kNullPen});
    return emf;
}

QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y); }

TEST(EmfForeignTest, PolygonsFillByTheirFillMode) {
    // Two squares drawn the same way round: the inner one is a hole only
    // with the alternate rule.
    const auto squares = points16({{10, 10}, {90, 10}, {90, 90}, {10, 90}, {30, 30}, {70, 30}, {70, 70}, {30, 70}});
    for (const uint32_t mode : {1u, 2u}) {
        EmfBuilder emf = red_fill();
        std::vector<uint8_t> data;
        test::put32(data, 4);
        test::put32(data, 4);
        data.insert(data.end(), squares.begin(), squares.end());
        emf.add(emf::kSetPolyFillMode, {mode}).add(emf::kPolyPolygon16, {0, 0, 99, 99, 2, 8}, data);
        const QImage image = render_emf(emf.finish(), 100, 100);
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
        for (const uint32_t v : c.objects) test::put32(data, v);
        EmfBuilder emf(100, 100);
        emf.add(emf::kGradientFill, {0, 0, 99, 99, 3, 1, c.mode}, data);
        const QImage image = render_emf(emf.finish(), 100, 100);
        const QRgb start = at(image, 2, 10), end = at(image, 10, 97), middle = at(image, c.x, c.y);
        EXPECT_GT(qRed(start), 200);
        EXPECT_LT(qBlue(start), 60);
        EXPECT_EQ(qGreen(start), 0);
        if (c.mode != 0) {  // across, the bottom-left is still red
            EXPECT_GT(qBlue(end), 200);
            EXPECT_LT(qRed(end), 60);
        }
        EXPECT_NEAR(qRed(middle), c.red, 40);
        EXPECT_NEAR(qBlue(middle), 255 - c.red, 40);
    }
    // A vertex number past the vertices draws nothing.
    std::vector<uint8_t> data = tri_vertices({{0, 0, kRedPixel}, {100, 100, kBluePixel}});
    test::put32(data, 0);
    test::put32(data, 7);
    EmfBuilder emf(100, 100);
    emf.add(emf::kGradientFill, {0, 0, 99, 99, 2, 1, 0}, data);
    EmfStatus status = EmfStatus::malformed;
    EXPECT_EQ(test::ink_pixels(render_emf(emf.finish(), 100, 100, &status)), 0);
    EXPECT_EQ(status, EmfStatus::ok);
}

TEST(EmfForeignTest, BezierPathAndRectangleShapes) {
    EmfBuilder emf = red_fill(200, 100);
    // A path: a triangle closed with CloseFigure and filled.
    emf.add(emf::kBeginPath, {})
        .add(emf::kMoveToEx, {10, 10})
        .add(emf::kLineTo, {90, 10})
        .add(emf::kLineTo, {50, 90})
        .add(emf::kCloseFigure, {})
        .add(emf::kEndPath, {})
        .add(emf::kFillPath, {0, 0, 99, 99});
    // A round rectangle and a pie on the right half.
    emf.add(emf::kRoundRect, {110, 10, 190, 40, 20, 20});
    emf.add(emf::kPie, {110, 50, 190, 100, 190, 75, 150, 50});  // from 3 o'clock to 12
    const QImage image = render_emf(emf.finish(), 200, 100);
    EXPECT_EQ(at(image, 50, 30), kRedPixel);
    EXPECT_EQ(at(image, 15, 80), kWhitePixel);
    EXPECT_EQ(at(image, 150, 25), kRedPixel);
    EXPECT_EQ(at(image, 111, 11), kWhitePixel);  // the rounded corner
    EXPECT_EQ(at(image, 165, 65), kRedPixel);    // inside the quarter
    EXPECT_EQ(at(image, 130, 90), kWhitePixel);  // the rest of the ellipse
}

TEST(EmfForeignTest, BezierCurvePassesItsMidpoint) {
    EmfBuilder emf(100, 100);
    emf.add(emf::kPolyBezier16, {0, 0, 99, 99, 4}, points16({{10, 50}, {30, 10}, {70, 90}, {90, 50}}));
    const QImage image = render_emf(emf.finish(), 100, 100);
    // B(0.5) = (50, 50); the curve rises first, so (30, 40) is on its way.
    EXPECT_NE(at(image, 50, 50), kWhitePixel);
    EXPECT_EQ(at(image, 50, 20), kWhitePixel);
}

TEST(EmfForeignTest, WorldTransformMovesShapes) {
    EmfBuilder emf = red_fill();
    emf.add(emf::kSetWorldTransform, {f32(1), f32(0), f32(0), f32(1), f32(50), f32(0)})
        .add(emf::kRectangle, {0, 0, 20, 20})
        .add(emf::kModifyWorldTransform, {f32(2), f32(0), f32(0), f32(2), f32(0), f32(0), 2})  // scale first
        .add(emf::kRectangle, {0, 20, 10, 30});
    const QImage image = render_emf(emf.finish(), 100, 100);
    EXPECT_EQ(at(image, 60, 10), kRedPixel);
    EXPECT_EQ(at(image, 10, 10), kWhitePixel);
    EXPECT_EQ(at(image, 65, 50), kRedPixel);  // x 50 + 2 * 0..10, y 40..60
}

TEST(EmfForeignTest, ClipRectanglesAndSavedStates) {
    EmfBuilder emf = red_fill();
    emf.add(emf::kSaveDC, {})
        .add(emf::kIntersectClipRect, {0, 0, 50, 100})
        .add(emf::kRectangle, {0, 0, 100, 50})
        .add(emf::kRestoreDC, {static_cast<uint32_t>(-1)})
        .add(emf::kExcludeClipRect, {0, 50, 50, 100})
        .add(emf::kRectangle, {0, 50, 100, 100});
    const QImage image = render_emf(emf.finish(), 100, 100);
    EXPECT_EQ(at(image, 25, 25), kRedPixel);
    EXPECT_EQ(at(image, 75, 25), kWhitePixel);  // clipped away
    EXPECT_EQ(at(image, 25, 75), kWhitePixel);  // excluded
    EXPECT_EQ(at(image, 75, 75), kRedPixel);    // the restored clip lets it through
}

TEST(EmfForeignTest, RegionClipAndFilledRegion) {
    std::vector<uint8_t> region;
    for (const uint32_t v : {32u, 1u, 1u, 16u, 0u, 0u, 50u, 50u, 0u, 0u, 50u, 50u}) test::put32(region, v);
    EmfBuilder emf(100, 100);
    emf.add(emf::kCreateBrushIndirect, {1, emf::kBrushSolid, kBlue, 0});
    std::vector<uint8_t> fill_data = region;
    emf.add(emf::kFillRgn, {50, 50, 99, 99, static_cast<uint32_t>(region.size()), 1}, fill_data);
    std::vector<uint8_t> clip_data = region;
    emf.add(emf::kExtSelectClipRgn, {static_cast<uint32_t>(region.size()), 5}, clip_data);
    emf.add(emf::kSelectObject, {1}).add(emf::kRectangle, {0, 0, 100, 100});
    const QImage image = render_emf(emf.finish(), 100, 100);
    EXPECT_EQ(at(image, 25, 25), kBluePixel);
    EXPECT_EQ(at(image, 75, 75), kWhitePixel);
}

TEST(EmfForeignTest, HatchedBrushAndWidePen) {
    EmfBuilder emf(100, 100);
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
    for (int y = 5; y < 45; ++y) {
        for (int x = 5; x < 45; ++x) {
            blue += at(image, x, y) == kBluePixel;
            white += at(image, x, y) == kWhitePixel;
        }
    }
    EXPECT_GT(blue, 50);
    EXPECT_GT(white, 50);
    EXPECT_EQ(at(image, 78, 83), kRedPixel);  // 3 units off the line's middle
}

TEST(EmfForeignTest, TextInTheFileFont) {
    std::vector<uint8_t> font(92, 0);
    put_le32(font.data(), static_cast<uint32_t>(-40));  // character height
    put_le32(font.data() + 16, 700);
    const std::u16string face = u"Sans Serif";
    for (std::size_t i = 0; i < face.size(); ++i) put_le16(font.data() + 28 + 2 * i, face[i]);
    std::vector<uint8_t> text;
    for (const char16_t c : u"HH") {
        if (c != 0) test::put16(text, c);
    }
    EmfBuilder emf(200, 100);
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
    for (int x = 0; x < 200; ++x) EXPECT_EQ(at(image, x, 80), kWhitePixel) << x;  // below the baseline
}

TEST(EmfForeignTest, BitBltWithSourceAndRasterOperations) {
    // A 2 x 2 24-bit DIB, blue everywhere, stretched over 50 x 50.
    std::vector<uint8_t> info(40, 0);
    put_le32(info.data(), 40);
    put_le32(info.data() + 4, 2);
    put_le32(info.data() + 8, 2);
    put_le16(info.data() + 12, 1);
    put_le16(info.data() + 14, 24);
    std::vector<uint8_t> bits{255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0};
    std::vector<uint8_t> data = info;
    data.insert(data.end(), bits.begin(), bits.end());
    const uint32_t one = f32(1);
    EmfBuilder emf(100, 100);
    emf.add(emf::kStretchBlt, {0, 0, 49, 49, 0, 0, 50, 50, kRopSrcCopy, 0, 0, one, 0, 0, one, 0, 0, 0, 0, 108, 40, 148,
                               16, 2, 2},
            data);
    // Blackness, then an inverted destination makes white again.
    emf.add(emf::kBitBlt, {50, 0, 99, 49, 50, 0, 50, 50, kRopBlackness, 0, 0, one, 0, 0, one, 0, 0, 0, 0, 0, 0, 0, 0});
    emf.add(emf::kBitBlt, {50, 50, 99, 99, 50, 50, 50, 50, kRopBlackness, 0, 0, one, 0, 0, one, 0, 0, 0, 0, 0, 0, 0, 0});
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
        emf.add(emf::kRectangle, {0, 0, 10, 10});
        std::vector<uint8_t> data;
        for (const uint32_t w : c.words) test::put32(data, w);
        emf.add(c.type, {}, data);
        EmfStatus status = EmfStatus::ok;
        const QImage image = render_emf(emf.finish(), 10, 10, &status);
        EXPECT_EQ(status, EmfStatus::malformed) << c.what;
        EXPECT_EQ(test::ink_pixels(image), 0) << c.what;
    }
}

}  // namespace
}  // namespace quelix
