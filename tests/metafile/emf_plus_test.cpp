// EMF+ records in the comments of small hand-built metafiles, looked at
// pixel by pixel: what each family of records draws, where transforms and
// clips put it, how it shares the page with the GDI records beside it, and
// damaged records that must be skipped without harm.
#include "gfx/emf_plus_records.h"
#include "gfx/emf_records.h"
#include "metafile_builders.h"

#include <QBuffer>
#include <QByteArray>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quelix {
namespace {

using test::f32;
using test::put16;
using test::put32;
namespace plus = emf::plus;

// Written as the version word in the header and at the start of every object and embedded brush
// these tests build.
constexpr uint32_t kVersion = 0xDBC01002;
// Unlike the COLORREF values of the GDI tests, EMF+ colours are ARGB, so kRed equals kRedPixel.
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;  // ARGB
constexpr QRgb kRedPixel = 0xFFFF0000, kBluePixel = 0xFF0000FF, kWhitePixel = 0xFFFFFFFF;

// EMF+ records, each type, flags, size, data size and data.
class PlusRecords {
public:
    // Each record is type and flags (16 bits each), then the total size and the data size. The 12
    // counts those four header fields. Data is padded to four bytes, so two words plus three extra
    // bytes, 11 bytes, become 12, giving a size of 24.
    PlusRecords& add(uint16_t type, uint16_t flags, std::initializer_list<uint32_t> words,
                     const std::vector<uint8_t>& extra = {}) {
        std::vector<uint8_t> data;
        for (const uint32_t w : words) put32(data, w);
        data.insert(data.end(), extra.begin(), extra.end());
        data.resize((data.size() + 3) & ~std::size_t{3}, 0);
        put16(bytes, type);
        put16(bytes, flags);
        put32(bytes, static_cast<uint32_t>(12 + data.size()));
        put32(bytes, static_cast<uint32_t>(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    // A solid brush, a pen of a width and colour, a closed path of float
    // points, in object slot `id`.
    PlusRecords& brush(uint8_t id, uint32_t argb) { return add(plus::kObject, 0x100 | id, {kVersion, 0, argb}); }
    PlusRecords& pen(uint8_t id, float width, uint32_t argb) {
        // The pen's width float comes before an embedded brush, which again starts with kVersion
        // and ends with the colour.
        return add(plus::kObject, 0x200 | id, {kVersion, 0, 0, 0, f32(width), kVersion, 0, argb});
    }
    PlusRecords& polygon_path(uint8_t id, std::initializer_list<std::pair<float, float>> points) {
        std::vector<uint8_t> extra;
        for (const auto& [x, y] : points) {
            put32(extra, f32(x));
            put32(extra, f32(y));
        }
        // One type byte per point follows all the coordinates. The first point gets 0, inner
        // points 1, and the last 0x81. So three points give 0, 1, 0x81.
        for (std::size_t i = 0; i < points.size(); ++i)
            extra.push_back(i == 0 ? 0 : i + 1 == points.size() ? 0x81 : 1);
        return add(plus::kObject, 0x300 | id, {kVersion, static_cast<uint32_t>(points.size()), 0}, extra);
    }
    PlusRecords& fill_rect(uint32_t argb, float x, float y, float w, float h) {
        // With the colour flag, the first word is an ARGB colour, not a brush slot. It is followed
        // by a count of 1 and x, y, width and height.
        return add(plus::kFillRects, plus::kFlagColour, {argb, 1, f32(x), f32(y), f32(w), f32(h)});
    }

    std::vector<uint8_t> bytes;
};

// A picture of 100 x 100 reference pixels whose EMF+ world units are those
// pixels: a header, the records, then `gdi` records.
std::vector<uint8_t> plus_file(const PlusRecords& records, const std::function<void(test::EmfBuilder&)>& gdi = {}) {
    test::EmfBuilder emf(100, 100);
    PlusRecords header;
    // The header must come before the drawing records. A page transform with flag 2 and scale 1
    // makes one world unit one picture pixel, while the millimetre case below swaps in its own
    // unit.
    header.add(plus::kHeader, plus::kFlagDual, {kVersion, 1, 96, 96}).add(plus::kSetPageTransform, 2, {f32(1)});
    for (const PlusRecords* part : {static_cast<const PlusRecords*>(&header), &records}) {
        // Each record group goes in its own GDI comment. Its first word, the data size, is 4 plus
        // the records to count the identifier word ahead of them.
        emf.add(emf::kComment, {static_cast<uint32_t>(4 + part->bytes.size()), emf::kEmfPlusIdentifier}, part->bytes);
    }
    // GDI records are added after both comments, so they play after the EMF+ drawing. An empty
    // std::function adds none.
    if (gdi) gdi(emf);
    return emf.finish();
}

QImage render(const std::vector<uint8_t>& emf) {
    // Starting from malformed means the check passes only if ok is reported. Every file here must
    // render with ok, including those built from damaged EMF+ records.
    EmfStatus status = EmfStatus::malformed;
    const QImage image = test::render_emf(emf, 100, 100, &status);
    EXPECT_EQ(status, EmfStatus::ok);
    return image;
}

// After the records `before` makes, a red square of `size` from the origin:
// `inked` shows it, `blank` stays white.
void expect_red_fill(const std::function<void(PlusRecords&)>& before, float size, QPoint inked, QPoint blank) {
    PlusRecords records;
    before(records);
    records.fill_rect(kRed, 0, 0, size, size);
    const QImage image = render(plus_file(records));
    EXPECT_EQ(image.pixel(inked), kRedPixel);
    EXPECT_EQ(image.pixel(blank), kWhitePixel);
}

std::vector<uint8_t> float_points(std::initializer_list<std::pair<float, float>> points) {
    std::vector<uint8_t> out;
    for (const auto& [x, y] : points) {
        put32(out, f32(x));
        put32(out, f32(y));
    }
    return out;
}

int ink(const QImage& image, const QRect& wanted) {
    // Intersecting with the picture lets callers pass areas that run off it. The loop bounds are
    // inclusive of bottom() and right().
    const QRect area = wanted & image.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += image.pixel(x, y) != kWhitePixel;
    return count;
}

TEST(EmfPlusTest, ShapeRecordsDrawWhereTheySay) {
    const struct Case {
        const char* name;
        std::function<void(PlusRecords&)> records;
        QPoint inked, blank;
        QRgb colour;
    } cases[] = {
        {"fill rects", [](PlusRecords& r) { r.fill_rect(kRed, 20, 20, 30, 30); }, {30, 30}, {60, 60}, kRedPixel},
        {"fill rects, compressed, brush object",
         [](PlusRecords& r) {
             // Compressed rectangles pack two 16-bit values per word: 20 | (20 << 16) is x = 20, y
             // = 20, and the next word is the 30 × 30 size. Without the colour flag, the first
             // word 3 names the brush slot.
             r.brush(3, kBlue).add(plus::kFillRects, plus::kFlagCompressed, {3, 1, 20 | (20u << 16), 30 | (30u << 16)});
         },
         {30, 30}, {60, 60}, kBluePixel},
        {"fill polygon",
         [](PlusRecords& r) {
             r.add(plus::kFillPolygon, plus::kFlagColour, {kRed, 3}, float_points({{10, 10}, {90, 10}, {10, 90}}));
         },
         {20, 20}, {80, 80}, kRedPixel},
        {"fill ellipse", [](PlusRecords& r) {
             r.add(plus::kFillEllipse, plus::kFlagColour, {kRed, f32(10), f32(10), f32(80), f32(80)});
         }, {50, 50}, {12, 12}, kRedPixel},
        {"fill pie: the quarter clockwise from the x axis",
         [](PlusRecords& r) {
             // The floats are a start angle of 0 and a sweep of 90 over the box 10,10,80,80. With
             // y growing downward this is the lower-right quarter, so (65, 65) is inside and (65,
             // 35) is not.
             r.add(plus::kFillPie, plus::kFlagColour, {kRed, f32(0), f32(90), f32(10), f32(10), f32(80), f32(80)});
         },
         {65, 65}, {65, 35}, kRedPixel},
        {"fill path", [](PlusRecords& r) {
             // The flags 2 name the path slot, and the word 1 names the brush slot.
             r.brush(1, kBlue).polygon_path(2, {{50, 10}, {90, 90}, {10, 90}}).add(plus::kFillPath, 2, {1});
         }, {50, 70}, {15, 15}, kBluePixel},
        {"draw lines", [](PlusRecords& r) {
             r.pen(1, 1, kRed).add(plus::kDrawLines, 1, {2}, float_points({{10, 50}, {90, 50}}));
         }, {50, 50}, {50, 60}, kRedPixel},
        {"draw rects: the outline only",
         [](PlusRecords& r) { r.pen(1, 1, kRed).add(plus::kDrawRects, 1, {1, f32(20), f32(20), f32(60), f32(60)}); },
         {20, 50}, {50, 50}, kRedPixel},
        {"draw ellipse", [](PlusRecords& r) {
             r.pen(1, 3, kRed).add(plus::kDrawEllipse, 1, {f32(10), f32(10), f32(80), f32(80)});
         }, {50, 11}, {50, 50}, kRedPixel},
        {"draw path with a wide pen",
         [](PlusRecords& r) {
             // A pen 8 wide reaches 4 either side of the top edge at y = 20, so it covers (50,
             // 23). (70, 40) is at least 10 from every edge of the triangle, so it stays white.
             r.pen(1, 8, kBlue).polygon_path(2, {{20, 20}, {80, 20}, {80, 80}}).add(plus::kDrawPath, 2, {1});
         },
         {50, 23}, {70, 40}, kBluePixel},
        {"draw beziers", [](PlusRecords& r) {
             // All four points lie on y = 50, so the curve is a straight line there and y = 30
             // stays white.
             r.pen(1, 3, kRed).add(plus::kDrawBeziers, 1, {4},
                                   float_points({{10, 50}, {40, 50}, {60, 50}, {90, 50}}));
         }, {50, 50}, {50, 30}, kRedPixel},
        {"clear", [](PlusRecords& r) { r.add(plus::kClear, 0, {kBlue}); }, {5, 95}, {-1, -1}, kBluePixel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlusRecords records;
        c.records(records);
        const QImage image = render(plus_file(records));
        EXPECT_EQ(image.pixel(c.inked), c.colour);
        // A negative blank point skips the white check, for the clear that colours every pixel.
        if (c.blank.x() >= 0) {
            EXPECT_EQ(image.pixel(c.blank), kWhitePixel);
        }
    }
}

TEST(EmfPlusTest, AlphaBlendsWithWhatIsBelow) {
    PlusRecords records;
    records.fill_rect(0x80FF0000, 10, 10, 80, 80);
    const QRgb pixel = render(plus_file(records)).pixel(50, 50);
    // Half-transparent red over white keeps red at 255 and halves green and blue: 255 × (1 −
    // 128/255) ≈ 127.
    EXPECT_EQ(qRed(pixel), 255);
    EXPECT_NEAR(qGreen(pixel), 127, 2);
}

TEST(EmfPlusTest, TransformsMoveShapes) {
    // A 10 x 10 square at the origin, after each transform: where it lands,
    // and where it is not.
    const struct Case {
        const char* name;
        std::function<void(PlusRecords&)> transform;
        QPoint inked, blank = {5, 5};
    } cases[] = {
        {"translate", [](PlusRecords& r) { r.add(plus::kTranslateWorldTransform, 0, {f32(60), f32(60)}); }, {65, 65}},
        {"scale", [](PlusRecords& r) { r.add(plus::kScaleWorldTransform, 0, {f32(8), f32(8)}); }, {70, 70}, {85, 85}},
        {"set", [](PlusRecords& r) {
             r.add(plus::kSetWorldTransform, 0, {f32(1), 0, 0, f32(1), f32(30), f32(70)});
         }, {35, 75}},
        {"rotate a quarter turn, then move",
         [](PlusRecords& r) {
             // Rotating a quarter turn maps (x, y) to (−y, x), so the square lands at x −10..0, y
             // 0..10. The appended move then shifts it to 40..50 by 50..60.
             r.add(plus::kRotateWorldTransform, 0, {f32(90)})
                 .add(plus::kTranslateWorldTransform, plus::kFlagAppend, {f32(50), f32(50)});
         },
         {45, 55}, {55, 55}},
        {"multiply: the new one first, then the one in effect",
         [](PlusRecords& r) {
             // The prepended translation applies before the scale, so the square ends up at (0..10
             // + 30) × 2 = 60..80.
             r.add(plus::kScaleWorldTransform, 0, {f32(2), f32(2)})
                 .add(plus::kMultiplyWorldTransform, 0, {f32(1), 0, 0, f32(1), f32(30), f32(30)});
         },
         {70, 70}},
        {"page unit: millimetres at 96 dots an inch",
         [](PlusRecords& r) {
             // 15 mm at 96 per inch is 15 / 25.4 × 96 ≈ 56.7 pixels, and the 10 mm square is about
             // 37.8 wide. It therefore covers x 56.7..94.5, holding (65, 5) but not (50, 5).
             r.add(plus::kSetPageTransform, 6, {f32(1)}).add(plus::kTranslateWorldTransform, 0, {f32(15), 0});
         },
         {65, 5}, {50, 5}},
        {"restore goes back to the state saved",
         [](PlusRecords& r) {
             r.add(plus::kTranslateWorldTransform, 0, {f32(60), f32(60)})
                 .add(plus::kSave, 0, {7})
                 .add(plus::kTranslateWorldTransform, 0, {f32(-60), 0})
                 .add(plus::kRestore, 0, {7});
         },
         {65, 65}},
        {"container maps its source onto its destination",
         [](PlusRecords& r) {
             // Mapping the source 0,0,10,10 onto the destination 50,50,40,40 scales by 4 and moves
             // by 50, so the square fills 50..90.
             r.add(plus::kBeginContainer, 2 << 8,
                   {f32(50), f32(50), f32(40), f32(40), f32(0), f32(0), f32(10), f32(10), 1});
         },
         {70, 70}},
        {"transforms of infinities and NaNs are refused",
         [](PlusRecords& r) {
             const uint32_t inf = 0x7F800000, nan = 0x7FC00000;
             // Each broken record is refused, so only the first translation stays in force and the
             // square sits at 60..70.
             r.add(plus::kTranslateWorldTransform, 0, {f32(60), f32(60)})
                 .add(plus::kSetWorldTransform, 0, {nan, 0, 0, f32(1), 0, 0})
                 .add(plus::kMultiplyWorldTransform, 0, {f32(1), 0, 0, f32(1), inf, 0})
                 .add(plus::kScaleWorldTransform, 0, {inf, f32(1)})
                 .add(plus::kRotateWorldTransform, 0, {nan});
         },
         {65, 65}},
        {"a transform that overflows is refused",
         [](PlusRecords& r) {
             // 1e30 × 1e30 is far past the float maximum of about 3.4e38. The reset and
             // translation after it must still take effect for (65, 65) to be red.
             r.add(plus::kScaleWorldTransform, 0, {f32(1e30f), f32(1e30f)})
                 .add(plus::kScaleWorldTransform, 0, {f32(1e30f), f32(1e30f)})
                 .add(plus::kResetWorldTransform, 0, {})
                 .add(plus::kTranslateWorldTransform, 0, {f32(60), f32(60)});
         },
         {65, 65}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_red_fill(c.transform, 10, c.inked, c.blank);
    }
}

TEST(EmfPlusTest, ClipsCutFills) {
    // A red fill of the whole picture after each clip: where it shows.
    const struct Case {
        const char* name;
        std::function<void(PlusRecords&)> clip;
        QPoint inside, outside;
    } cases[] = {
        {"rect", [](PlusRecords& r) { r.add(plus::kSetClipRect, 0, {f32(0), f32(0), f32(50), f32(100)}); },
         {25, 50}, {75, 50}},
        {"rect excluded",
         [](PlusRecords& r) { r.add(plus::kSetClipRect, 4 << 8, {f32(0), f32(0), f32(50), f32(100)}); },
         {75, 50}, {25, 50}},
        {"rect intersected with another",
         [](PlusRecords& r) {
             r.add(plus::kSetClipRect, 0, {f32(0), f32(0), f32(50), f32(100)})
                 .add(plus::kSetClipRect, 1 << 8, {f32(0), f32(0), f32(100), f32(50)});
         },
         {25, 25}, {25, 75}},
        {"region of a rect",
         [](PlusRecords& r) {
             // A region object holding one rectangle, x 50, width 50, over the full height: the
             // right half.
             r.add(plus::kObject, 0x400 | 5, {kVersion, 0, 0x10000000, f32(50), f32(0), f32(50), f32(100)})
                 .add(plus::kSetClipRegion, 5, {});
         },
         {75, 50}, {25, 50}},
        {"path of a triangle",
         [](PlusRecords& r) {
             r.polygon_path(4, {{0, 0}, {100, 0}, {0, 100}}).add(plus::kSetClipPath, 4, {});
         },
         {20, 20}, {80, 80}},
        {"offset", [](PlusRecords& r) {
             r.add(plus::kSetClipRect, 0, {f32(0), f32(0), f32(50), f32(100)}).add(plus::kOffsetClip, 0, {f32(50), 0});
         }, {75, 50}, {25, 50}},
        {"rotated rect clips as its shape",
         [](PlusRecords& r) {
             // A 45° rotation about (50, 0) turns the 40 × 40 clip into a diamond with corners at
             // (50, 0), (78.3, 28.3), (50, 56.6) and (21.7, 28.3). The reset afterwards leaves it
             // there.
             r.add(plus::kSetWorldTransform, 0, {f32(0.7071f), f32(0.7071f), f32(-0.7071f), f32(0.7071f), f32(50), 0})
                 .add(plus::kSetClipRect, 0, {f32(0), f32(0), f32(40), f32(40)})
                 .add(plus::kResetWorldTransform, 0, {});
         },
         {50, 30}, {80, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_red_fill(c.clip, 100, c.inside, c.outside);
    }
    // A reset clip clips nothing.
    PlusRecords reset;
    // A 10 × 10 clip followed by a reset, so the fill must reach (75, 75).
    reset.add(plus::kSetClipRect, 0, {f32(0), f32(0), f32(10), f32(10)}).add(plus::kResetClip, 0, {});
    reset.fill_rect(kRed, 0, 0, 100, 100);
    EXPECT_EQ(render(plus_file(reset)).pixel(75, 75), kRedPixel);
}

// An image object of 2 x 2 pixels: red, blue / blue, transparent.
PlusRecords& two_by_two_image(PlusRecords& r, uint8_t id) {
    // The words are an image type, width 2, height 2, a stride of 8 (two 4-byte pixels), a format
    // word, 0, and then four ARGB pixels. The last pixel has alpha 0.
    return r.add(plus::kObject, 0x500 | id,
                 {kVersion, 1, 2, 2, 8, 0x0026200A, 0, kRed, kBlue, kBlue, 0x00000000});
}

TEST(EmfPlusTest, ImagesFillTheirDestination) {
    const auto check = [](const QImage& image) {
        EXPECT_EQ(image.pixel(25, 25), kRedPixel);
        EXPECT_EQ(image.pixel(75, 25), kBluePixel);
        EXPECT_EQ(image.pixel(25, 75), kBluePixel);
        EXPECT_EQ(image.pixel(75, 75), kWhitePixel) << "transparent";
    };
    {
        SCOPED_TRACE("draw image");
        PlusRecords r;
        // The source rectangle 0,0,2,2 spread over 0,0,100,100 gives each image pixel a 50 × 50
        // quarter.
        two_by_two_image(r, 2).add(plus::kDrawImage, 2,
                                   {0, 2, f32(0), f32(0), f32(2), f32(2), f32(0), f32(0), f32(100), f32(100)});
        check(render(plus_file(r)));
    }
    {
        SCOPED_TRACE("draw image points");
        PlusRecords r;
        // The three points are the destination's upper-left, upper-right and lower-left corners,
        // here the same 100 square.
        two_by_two_image(r, 2).add(plus::kDrawImagePoints, 2, {0, 2, f32(0), f32(0), f32(2), f32(2), 3},
                                   float_points({{0, 0}, {100, 0}, {0, 100}}));
        check(render(plus_file(r)));
    }
    {
        SCOPED_TRACE("compressed: a PNG file");
        QImage source(2, 2, QImage::Format_ARGB32);
        source.setPixel(0, 0, kRedPixel);
        source.setPixel(1, 0, kBluePixel);
        source.setPixel(0, 1, kBluePixel);
        source.setPixel(1, 1, 0);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(source.save(&buffer, "PNG"));
        PlusRecords r;
        // The size and format words are zero. The quarters can only match the 2 × 2 source
        // rectangle if the size comes from the PNG itself.
        r.add(plus::kObject, 0x500 | 2, {kVersion, 1, 0, 0, 0, 0, 1}, {png.begin(), png.end()})
            .add(plus::kDrawImage, 2, {0, 2, f32(0), f32(0), f32(2), f32(2), f32(0), f32(0), f32(100), f32(100)});
        check(render(plus_file(r)));
    }
}

TEST(EmfPlusTest, MetafileImagesArePlayedIntoTheirDestination) {
    test::EmfBuilder inner(100, 100);
    // COLORREF 0x0000FF is red, so the inner picture is entirely red.
    inner.add(emf::kCreateBrushIndirect, {1, emf::kBrushSolid, 0x0000FF, 0})
        .add(emf::kSelectObject, {1})
        .add(emf::kSelectObject, {0x80000008})
        .add(emf::kRectangle, {0, 0, 100, 100});
    const std::vector<uint8_t> emf = inner.finish();
    PlusRecords r;
    r.add(plus::kObject, 0x500 | 2, {kVersion, 2, 3, static_cast<uint32_t>(emf.size())}, emf)
        .add(plus::kDrawImage, 2, {0, 2, f32(0), f32(0), f32(100), f32(100), f32(50), f32(50), f32(50), f32(50)});
    const QImage image = render(plus_file(r));
    EXPECT_EQ(image.pixel(75, 75), kRedPixel);
    EXPECT_EQ(image.pixel(25, 25), kWhitePixel);
    EXPECT_EQ(image.pixel(75, 25), kWhitePixel);
}

TEST(EmfPlusTest, StringsDrawInkInTheirLayout) {
    PlusRecords r;
    std::vector<uint8_t> family;
    for (const char16_t c : std::u16string(u"Sans")) put16(family, c);
    // The font's last word, 4, is the length of the family name "Sans" in UTF-16 units.
    r.add(plus::kObject, 0x600 | 1, {kVersion, f32(20), 2, 1, 0, 4}, family);
    std::vector<uint8_t> text;
    for (const char16_t c : std::u16string(u"HHHH")) put16(text, c);
    r.add(plus::kDrawString, 1 | plus::kFlagColour,
          {kBlue, 0xFFFFFFFF, 4, f32(10), f32(60), f32(80), f32(30)}, text);
    const QImage image = render(plus_file(r));
    EXPECT_GT(ink(image, QRect(10, 60, 80, 30)), 40);
    EXPECT_EQ(ink(image, QRect(0, 0, 100, 55)), 0);
}

TEST(EmfPlusTest, GdiRecordsBesideEmfPlusAreDrawnOnlyWhenTheyStandForNothing) {
    // A red EMF+ fill on the left, then a blue GDI rectangle on the right.
    const auto gdi_rectangle = [](test::EmfBuilder& emf) {
        // COLORREF 0xFF0000 is a blue brush. No null pen is selected, so (75, 50) is checked well
        // inside the rectangle.
        emf.add(emf::kCreateBrushIndirect, {1, emf::kBrushSolid, 0xFF0000, 0})
            .add(emf::kSelectObject, {1})
            .add(emf::kRectangle, {60, 10, 90, 90});
    };
    const struct Case {
        const char* name;
        std::function<void(PlusRecords&)> records;
        bool gdi_drawn;
    } cases[] = {
        {"after a drawing: a stand-in", [](PlusRecords& r) { r.fill_rect(kRed, 10, 10, 30, 80); }, false},
        {"after GetDC", [](PlusRecords& r) { r.fill_rect(kRed, 10, 10, 30, 80).add(plus::kGetDC, 0, {}); }, true},
        {"after a drawing whose pen is missing",
         [](PlusRecords& r) {
             // Pen slot 9 was never filled, so this DrawLines cannot draw. The GDI records after
             // it are then expected to show.
             r.fill_rect(kRed, 10, 10, 30, 80).add(plus::kDrawLines, 9, {2}, float_points({{0, 0}, {9, 9}}));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlusRecords records;
        c.records(records);
        const QImage image = render(plus_file(records, gdi_rectangle));
        EXPECT_EQ(image.pixel(20, 50), kRedPixel);
        EXPECT_EQ(image.pixel(75, 50), c.gdi_drawn ? kBluePixel : kWhitePixel);
    }
}

TEST(EmfPlusTest, ObjectsMaySpanRecords) {
    // A brush object of 12 bytes in two parts, each after the whole size.
    const auto parts = [](uint32_t total, std::initializer_list<uint32_t> second) {
        PlusRecords r;
        // Each part's data begins with the total size, 12. The first part adds 8 bytes of brush
        // and the second 4, so 8 + 4 = 12.
        r.add(plus::kObject, plus::kFlagContinued | 0x100 | 1, {total, kVersion, 0})
            .add(plus::kObject, plus::kFlagContinued | 0x100 | 1, second)
            .add(plus::kFillRects, 0, {1, 1, f32(10), f32(10), f32(80), f32(80)});
        return r;
    };
    EXPECT_EQ(render(plus_file(parts(12, {12, kBlue}))).pixel(50, 50), kBluePixel);
    // More bytes than the whole was said to have: the object is dropped.
    EXPECT_EQ(render(plus_file(parts(12, {12, kBlue, kRed}))).pixel(50, 50), kWhitePixel);
}

TEST(EmfPlusTest, DamagedRecordsAreSkipped) {
    const struct Case {
        const char* name;
        std::function<void(PlusRecords&)> records;
    } cases[] = {
        {"rects more than the record holds",
         [](PlusRecords& r) { r.add(plus::kFillRects, plus::kFlagColour, {kRed, 0x10000000, 0, 0}); }},
        {"rect data cut short", [](PlusRecords& r) { r.add(plus::kFillRects, plus::kFlagColour, {kRed, 1, f32(1)}); }},
        {"points more than the record holds",
         [](PlusRecords& r) { r.pen(1, 1, kRed).add(plus::kDrawLines, 1, {0xFFFFFFFF}, float_points({{0, 0}})); }},
        {"relative points cut short",
         [](PlusRecords& r) { r.add(plus::kFillPolygon, plus::kFlagColour | plus::kFlagRelative, {kRed, 100}, {0x81}); }},
        {"object slot past the table", [](PlusRecords& r) {
             r.brush(200, kRed).add(plus::kFillRects, 0, {200, 1, f32(0), f32(0), f32(99), f32(99)});
         }},
        {"brush index past the table",
         [](PlusRecords& r) { r.add(plus::kFillRects, 0, {0xFFFFFFFF, 1, f32(0), f32(0), f32(99), f32(99)}); }},
        {"object of a type drawn with another", [](PlusRecords& r) {
             r.pen(1, 1, kRed).add(plus::kFillRects, 0, {1, 1, f32(0), f32(0), f32(99), f32(99)});
         }},
        {"path with more points than bytes", [](PlusRecords& r) {
             r.add(plus::kObject, 0x300 | 2, {kVersion, 0x40000000, 0, 0, 0})
                 .add(plus::kFillPath, 2 | plus::kFlagColour, {kRed});
         }},
        {"region nested past all sense",
         [](PlusRecords& r) {
             std::vector<uint8_t> nodes;
             for (int i = 0; i < 5000; ++i) put32(nodes, 1);
             r.add(plus::kObject, 0x400 | 3, {kVersion, 5000}, nodes)
                 .add(plus::kFillRegion, 3 | plus::kFlagColour, {kRed});
         }},
        {"continued object larger than any file",
         [](PlusRecords& r) {
             r.add(plus::kObject, plus::kFlagContinued | 0x100 | 1, {0xFFFFFFF0, kVersion, 0})
                 .add(plus::kFillRects, 0, {1, 1, f32(0), f32(0), f32(99), f32(99)});
         }},
        {"image rows past the record",
         [](PlusRecords& r) {
             r.add(plus::kObject, 0x500 | 2, {kVersion, 1, 1000, 1000, 4000, 0x0026200A, 0, kRed})
                 .add(plus::kDrawImage, 2, {0, 2, 0, 0, f32(1), f32(1), 0, 0, f32(99), f32(99)});
         }},
        {"image source far outside the image",
         [](PlusRecords& r) {
             two_by_two_image(r, 2).add(plus::kDrawImage, 2, {0, 2, f32(1e28f), f32(-1e28f), f32(1e28f), f32(1e28f),
                                                              f32(0), f32(0), f32(99), f32(99)});
         }},
        {"restore of a state never saved",
         [](PlusRecords& r) { r.add(plus::kRestore, 0, {42}).add(plus::kEndContainer, 0, {43}); }},
        {"records shorter than their fields", [](PlusRecords& r) {
             for (uint16_t type = plus::kFirstType; type <= plus::kLastType; ++type) r.add(type, 0, {});
         }},
    };
    for (const Case& c : cases) {
        // Every case must leave the picture blank while render still reports ok, so a damaged EMF+
        // record is skipped, not drawn.
        SCOPED_TRACE(c.name);
        PlusRecords records;
        c.records(records);
        const QImage image = render(plus_file(records));
        // Worked sizes behind the cases. 0x10000000 rectangles of 16 bytes overflow 32 bits. The
        // image claims 1000 × 1000 pixels at stride 4000 but holds one. The continued object
        // claims 0xFFFFFFF0 bytes. The region nests 5000 nodes.
        EXPECT_EQ(ink(image, image.rect()), 0);
    }
}

}  // namespace
}  // namespace quelix
