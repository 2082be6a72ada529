// Our WMF reader on files built record by record, and our EMF to WMF
// conversion, which must read back as the same picture.
#include "gfx/emf_recorder.h"
#include "gfx/wmf_reader.h"
#include "gfx/wmf_recorder.h"
#include "gfx/wmf_records.h"
#include "../gfx/gfx_samples.h"
#include "metafile_builders.h"

#include <gtest/gtest.h>

namespace quelix {
namespace {

using test::render_emf;
using test::WmfBuilder;

constexpr QRgb kRedPixel = 0xFFFF0000, kWhitePixel = 0xFFFFFFFF;

std::vector<uint8_t> points(std::initializer_list<std::pair<int16_t, int16_t>> list) {
    std::vector<uint8_t> out;
    for (const auto& [x, y] : list) {
        test::put16(out, static_cast<uint16_t>(x));
        test::put16(out, static_cast<uint16_t>(y));
    }
    return out;
}

// A red filled square at logical 0..20 in a window that starts at (-50, -50).
WmfBuilder square_at_origin() {
    WmfBuilder wmf;
    wmf.add(wmf::kSetWindowOrg, {static_cast<uint16_t>(-50), static_cast<uint16_t>(-50)})
        .add(wmf::kSetWindowExt, {100, 100})
        .add(wmf::kCreateBrushIndirect, {0, 0x00FF, 0, 0})  // solid red
        .add(wmf::kSelectObject, {0})
        .add(wmf::kCreatePenIndirect, {5, 0, 0, 0, 0})  // null pen
        .add(wmf::kSelectObject, {1})
        .add(wmf::kPolygon, {4}, points({{0, 0}, {20, 0}, {20, 20}, {0, 20}}));
    return wmf;
}

TEST(WmfReaderTest, BoxNotAtTheOriginKeepsThePicture) {
    const std::optional<std::vector<uint8_t>> emf = wmf_to_emf(square_at_origin().finish(), {-50, -50, 50, 50});
    ASSERT_TRUE(emf);
    const QImage image = render_emf(*emf, 100, 100);
    EXPECT_EQ(image.pixel(60, 60), kRedPixel);
    EXPECT_EQ(image.pixel(40, 40), kWhitePixel);
    EXPECT_EQ(image.pixel(75, 75), kWhitePixel);
}

// META_SETROP2 reaches the enhanced metafile: a square drawn with R2_NOP
// leaves nothing.
TEST(WmfReaderTest, BinaryRasterOperationIsKept) {
    WmfBuilder wmf = square_at_origin();
    wmf.add(wmf::kSetRop2, {11}).add(wmf::kPolygon, {4}, points({{-40, -40}, {-20, -40}, {-20, -20}, {-40, -20}}));
    const std::optional<std::vector<uint8_t>> emf = wmf_to_emf(wmf.finish(), {-50, -50, 50, 50});
    ASSERT_TRUE(emf);
    const QImage image = render_emf(*emf, 100, 100);
    EXPECT_EQ(image.pixel(60, 60), kRedPixel);
    EXPECT_EQ(image.pixel(20, 20), kWhitePixel);
}

TEST(WmfReaderTest, ClipTextAndSavedStates) {
    WmfBuilder wmf = square_at_origin();
    wmf.add(wmf::kSaveDC, {})
        .add(wmf::kIntersectClipRect, {50, 0, static_cast<uint16_t>(-50), static_cast<uint16_t>(-50)})  // x < 0 only
        .add(wmf::kRectangle, {static_cast<uint16_t>(-30), 40, static_cast<uint16_t>(-50), static_cast<uint16_t>(-40)})
        .add(wmf::kRestoreDC, {static_cast<uint16_t>(-1)})
        .add(wmf::kSetBkMode, {1})
        .add(wmf::kTextOut, {5}, {'Q', 'U', 'E', 'L', 'I', 0, 25, 0, 0, 0})  // then y 25, x 0
        .add(wmf::kEllipse, {45, 45, 35, 35});  // bottom, right, top, left
    const std::optional<std::vector<uint8_t>> emf = wmf_to_emf(wmf.finish(), {-50, -50, 50, 50});
    ASSERT_TRUE(emf);
    const QImage image = render_emf(*emf, 100, 100);
    EXPECT_EQ(image.pixel(20, 15), kRedPixel);    // left of the clip edge
    EXPECT_EQ(image.pixel(70, 15), kWhitePixel);  // right of it
    EXPECT_EQ(image.pixel(90, 90), kRedPixel);    // the ellipse after the restore
    int text_ink = 0;
    for (int y = 75; y < 100; ++y)
        for (int x = 50; x < 85; ++x) text_ink += image.pixel(x, y) != kWhitePixel;
    EXPECT_GT(text_ink, 10);
}

TEST(WmfReaderTest, RegionsAreFilledWithTheirBrush) {
    // Region objects: chain, type, count, size, scans, max scan, then the
    // box left, top, right, bottom.
    const auto region = [](int16_t left, int16_t top, int16_t right, int16_t bottom) {
        std::vector<uint8_t> out;
        for (const int16_t word : {int16_t{0}, int16_t{6}, int16_t{0}, int16_t{0}, int16_t{22}, int16_t{0}, int16_t{0},
                                   left, top, right, bottom})
            test::put16(out, static_cast<uint16_t>(word));
        return out;
    };
    WmfBuilder wmf;
    wmf.add(wmf::kSetWindowOrg, {static_cast<uint16_t>(-50), static_cast<uint16_t>(-50)})
        .add(wmf::kSetWindowExt, {100, 100})
        .add(wmf::kCreateBrushIndirect, {0, 0x00FF, 0, 0})  // slot 0: solid red, not selected
        .add(wmf::kCreateRegion, {}, region(10, 10, 30, 30))    // slot 1
        .add(wmf::kCreateRegion, {}, region(-40, -40, -20, -20))  // slot 2
        .add(wmf::kFillRegion, {1, 0})                        // region 1 with brush 0
        .add(wmf::kSelectObject, {0})
        .add(wmf::kPaintRegion, {2});  // region 2 with the selected brush
    const std::optional<std::vector<uint8_t>> emf = wmf_to_emf(wmf.finish(), {-50, -50, 50, 50});
    ASSERT_TRUE(emf);
    const QImage image = render_emf(*emf, 100, 100);
    EXPECT_EQ(image.pixel(70, 70), kRedPixel);
    EXPECT_EQ(image.pixel(20, 20), kRedPixel);
    EXPECT_EQ(image.pixel(50, 50), kWhitePixel);
    EXPECT_EQ(image.pixel(90, 90), kWhitePixel);
}

TEST(WmfReaderTest, MalformedFilesAreRefused) {
    const std::vector<uint8_t> good = square_at_origin().finish();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    std::vector<uint8_t> header = good;
    header[2] = 7;  // header size 7 words
    cases.push_back({"header size", header});
    std::vector<uint8_t> oversized = good;
    put_le32(oversized.data() + 18, 0x4A001C);  // the first record's size
    cases.push_back({"record past the end", oversized});
    WmfBuilder short_polygon;
    short_polygon.add(wmf::kPolygon, {50}, points({{0, 0}, {1, 1}}));
    cases.push_back({"polygon count past the record", short_polygon.finish()});
    WmfBuilder short_text;
    short_text.add(wmf::kExtTextOut, {0, 0, 200, 0}, {'a', 'b'});
    cases.push_back({"text past the record", short_text.finish()});
    for (const Case& c : cases) {
        EXPECT_EQ(check_wmf(c.bytes), WmfStatus::malformed) << c.what;
        EXPECT_FALSE(wmf_to_emf(c.bytes, {0, 0, 10, 10})) << c.what;
    }
    EXPECT_EQ(check_wmf(good), WmfStatus::ok);
    EXPECT_FALSE(wmf_to_emf(good, {0, 0, 0, 10}));  // a box without area
}

// Our own drawing, saved as WMF and read back, is the same picture.
TEST(WmfRecorderTest, OwnDrawingSurvivesTheRoundTrip) {
    const test::OneBitDib dib = test::one_bit_dib(16, 16, [](int x, int y) { return (x + y) % 3 == 0; });
    EmfRecorder recorder(400, 300);
    test::draw_sample(recorder, dib);
    const std::vector<uint8_t> emf = recorder.finish();
    const std::optional<std::vector<uint8_t>> wmf = emf_to_wmf(emf, 400, 300);
    ASSERT_TRUE(wmf);
    EXPECT_EQ(check_wmf(*wmf), WmfStatus::ok);
    const std::optional<std::vector<uint8_t>> back = wmf_to_emf(*wmf, {0, 0, 400, 300});
    ASSERT_TRUE(back);
    const QImage before = render_emf(emf, 400, 300), after = render_emf(*back, 400, 300);
    int differing = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) differing += before.pixel(x, y) != after.pixel(x, y);
    EXPECT_GT(test::ink_pixels(before), 1000);
    EXPECT_LT(differing, 40);
}

TEST(WmfRecorderTest, TextOfGlyphNumbersIsLeftOut) {
    // 8-bit text cannot carry a font's glyph numbers; characters go through.
    EmfRecorder recorder(100, 50);
    for (const uint32_t options : {kTextGlyphIndex, 0u}) recorder.text_out({{10, 20}, u"\x0024\x0101", {}, options, {}});
    const std::optional<std::vector<uint8_t>> wmf = emf_to_wmf(recorder.finish(), 100, 50);
    ASSERT_TRUE(wmf);
    int texts = 0;
    for (std::size_t at = 18; at + 6 <= wmf->size(); at += 2 * std::size_t{get_le32(wmf->data() + at)}) {
        texts += get_le16(wmf->data() + at + 4) == wmf::kExtTextOut;
        if (get_le32(wmf->data() + at) == 0) break;
    }
    EXPECT_EQ(texts, 1);
}

TEST(WmfRecorderTest, HeaderAndObjectSlots) {
    WmfRecorder recorder(100, 50);
    const ObjectId pen = recorder.create_pen(PenStyle::solid, 1, kBlack);
    const ObjectId brush = recorder.create_brush(kWhite);
    recorder.delete_object(pen);
    const ObjectId again = recorder.create_brush(kBlack);
    EXPECT_EQ(again, pen);  // the lowest free slot again
    EXPECT_NE(brush, pen);
    // Selecting back the stock brush that was there creates it: WMF has no
    // stock objects.
    const ObjectId before = recorder.select_object(brush);
    EXPECT_EQ(before, stock_object(StockObject::white_brush));
    EXPECT_EQ(recorder.select_object(before), brush);
    const std::vector<uint8_t> wmf = recorder.finish();
    EXPECT_EQ(get_le16(wmf.data()), 1);
    EXPECT_EQ(get_le16(wmf.data() + 2), 9);
    EXPECT_EQ(get_le16(wmf.data() + 4), 0x300);
    EXPECT_EQ(get_le32(wmf.data() + 6) * 2, wmf.size());
    EXPECT_EQ(get_le16(wmf.data() + 10), 3);
    // The window is the picture: SETWINDOWEXT height 50, width 100.
    EXPECT_EQ(check_wmf(wmf), WmfStatus::ok);
    // Last record: META_EOF.
    EXPECT_EQ(get_le32(wmf.data() + wmf.size() - 6), 3u);
    EXPECT_EQ(get_le16(wmf.data() + wmf.size() - 2), 0);
}

}  // namespace
}  // namespace quelix

namespace quelix {
namespace {

// The widths of the pens a recorder wrote, in the order created.
std::vector<int32_t> emf_pen_widths(const std::vector<uint8_t>& emf) {
    std::vector<int32_t> widths;
    for (std::size_t at = 0; at + 8 <= emf.size();) {
        const uint32_t size = get_le32(emf.data() + at + 4);
        if (get_le32(emf.data() + at) == 38 && at + 20 <= emf.size())  // EMR_CREATEPEN: width at 16
            widths.push_back(static_cast<int32_t>(get_le32(emf.data() + at + 16)));
        if (size < 8) break;
        at += size;
    }
    return widths;
}

std::vector<int32_t> wmf_pen_widths(const std::vector<uint8_t>& wmf) {
    std::vector<int32_t> widths;
    for (std::size_t at = 18; at + 6 <= wmf.size();) {
        const std::size_t size = std::size_t{get_le32(wmf.data() + at)} * 2;
        if (get_le16(wmf.data() + at + 4) == 0x02FA && at + 10 <= wmf.size())  // META_CREATEPENINDIRECT
            widths.push_back(static_cast<int16_t>(get_le16(wmf.data() + at + 8)));
        if (size < 6) break;
        at += size;
    }
    return widths;
}

// One-pixel pens go out as width 0, the cosmetic pen other programs draw
// one device pixel wide however far they scale the picture; wider pens keep
// their width. Our own player draws 0 and 1 alike.
TEST(PenWidthTest, OnePixelPensAreCosmeticInBothFormats) {
    EmfRecorder recorder(400, 300);
    for (const int32_t width : {0, 1, 3}) recorder.create_pen(PenStyle::solid, width, kBlack);
    const std::vector<uint8_t> emf = recorder.finish();
    EXPECT_EQ(emf_pen_widths(emf), (std::vector<int32_t>{0, 0, 3}));
    const std::optional<std::vector<uint8_t>> wmf = emf_to_wmf(emf, 400, 300);
    ASSERT_TRUE(wmf);
    EXPECT_EQ(wmf_pen_widths(*wmf), (std::vector<int32_t>{0, 0, 3}));
}

}  // namespace
}  // namespace quelix
