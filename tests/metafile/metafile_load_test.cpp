// Loaded metafile documents: frames, view sizes, the placeable box not at
// the origin, and the printer page geometry.
#include "core/headless_host.h"
#include "program/program_state.h"
#include "gfx/wmf_records.h"
#include "metafile_builders.h"
#include "display/display_metafile.h"
#include "display/metafile_load.h"
#include "display/metafile_print.h"
#include "display/display_play.h"
#include "gfx/emf_records.h"

#include <gtest/gtest.h>

namespace quelix {
namespace {

TEST(MetafileLoadTest, ViewSizeFollowsTheFrameProportions) {
    struct Case {
        int32_t frame_w, frame_h, view_w, view_h;
    } const cases[] = {
        {800, 600, 640, 480},    // 4:3 landscape
        {1600, 900, 1280, 720},  // 16:9
        {1000, 500, 1280, 640},
        {7750, 10500, 1280, 1734},
        {1000, 751, 1280, 961},  // 0.751 is just outside 4:3
    };
    for (const Case& c : cases) {
        DisplayView view;
        view.frame_width = c.frame_w;
        view.frame_height = c.frame_h;
        choose_view_size(view);
        EXPECT_EQ(view.view_width, c.view_w) << c.frame_w << "x" << c.frame_h;
        EXPECT_EQ(view.view_height, c.view_h) << c.frame_w << "x" << c.frame_h;
    }
}

TEST(MetafileLoadTest, PlaceableKeyAndBoundingBox) {
    DisplayView view;
    std::vector<uint8_t> file = test::placeable_header(0, 0, 1000, 500, 1440);
    EXPECT_EQ(is_placeable_wmf(view, file), 22);
    EXPECT_EQ(view.frame_width, 1000);
    EXPECT_EQ(view.frame_height, 500);
    // A box that does not start at 0, 0 gives its size.
    file = test::placeable_header(-1821, -2387, 64, -365, 1000);
    file[20] ^= 0xFF;  // a wrong checksum does not matter
    EXPECT_EQ(is_placeable_wmf(view, file), 22);
    EXPECT_EQ(view.frame_width, 1885);
    EXPECT_EQ(view.frame_height, 2022);
    file[0] = 0;
    view.frame_width = 7;
    EXPECT_EQ(is_placeable_wmf(view, file), 0);
    EXPECT_EQ(view.frame_width, 7);
    EXPECT_EQ(is_placeable_wmf(view, std::vector<uint8_t>(21, 0xD7)), 0);
}

TEST(MetafileLoadTest, EnhancedMetafileSignature) {
    std::vector<uint8_t> emf = test::EmfBuilder(320, 240).finish();
    EXPECT_EQ(is_emf(emf), 1);
    emf[40] = 'X';
    EXPECT_EQ(is_emf(emf), 0);
    EXPECT_EQ(is_emf(std::vector<uint8_t>(43, 0)), 0);
}

// The frame in 0.01 mm becomes pixels of the device the file was made on,
// truncated: device pixels x frame size / (device millimetres x 100).
TEST(MetafileLoadTest, EnhancedMetafileFrameInDevicePixels) {
    struct Case {
        const char* name;
        int32_t left, top, right, bottom;           // rclFrame
        uint32_t px_w, px_h, mm_w, mm_h;            // szlDevice, szlMillimeters
        int32_t frame_width, frame_height;
    } const cases[] = {
        {"exact", 0, 0, 8466, 6350, 1920, 1440, 508, 381, 319, 240},
        {"a hair short truncates", 0, 0, 8465, 6349, 1920, 1440, 508, 381, 319, 239},
        {"not at the origin keeps its size", 1000, -500, 9466, 5850, 1920, 1440, 508, 381, 319, 240},
        {"other device", 0, 0, 32000, 24000, 1024, 768, 320, 240, 1024, 768},
        {"one pixel", 0, 0, 32, 32, 1024, 768, 320, 240, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> emf = test::EmfBuilder(320, 240).finish();
        const std::pair<std::size_t, uint32_t> fields[] = {
            {24, static_cast<uint32_t>(c.left)}, {28, static_cast<uint32_t>(c.top)},
            {32, static_cast<uint32_t>(c.right)}, {36, static_cast<uint32_t>(c.bottom)},
            {72, c.px_w}, {76, c.px_h}, {80, c.mm_w}, {84, c.mm_h}};
        for (const auto& [offset, value] : fields) put_le32(emf.data() + offset, value);
        DisplayView view;
        load_enhanced_metafile(view, emf);
        ASSERT_FALSE(view.metafile.empty());
        EXPECT_EQ(view.frame_width, c.frame_width);
        EXPECT_EQ(view.frame_height, c.frame_height);
        EXPECT_EQ(view.metafile, emf) << "kept unaltered";
    }
}

TEST(MetafileLoadTest, ShowsWindowsMetafileWithItsBoxOrigin) {
    HeadlessHost host;
    ProgramState state(host);
    test::WmfBuilder wmf;
    wmf.add(wmf::kSetWindowOrg, {static_cast<uint16_t>(-100), static_cast<uint16_t>(-200)})
        .add(wmf::kSetWindowExt, {100, 200})
        .add(wmf::kCreateBrushIndirect, {0, 0x00FF, 0, 0})
        .add(wmf::kSelectObject, {0})
        .add(wmf::kRectangle, {static_cast<uint16_t>(-50), static_cast<uint16_t>(-100), static_cast<uint16_t>(-100),
                               static_cast<uint16_t>(-200)});
    std::vector<uint8_t> file = test::placeable_header(-200, -100, 0, 0, 1440);
    const std::vector<uint8_t> records = wmf.finish();
    file.insert(file.end(), records.begin(), records.end());
    state.document.assign(file);
    state.settings.capture_type = kDocumentWmf;
    show_metafile_document(state.display, state.document.bytes(), state.settings.capture_type);
    ASSERT_TRUE(has_display_metafile(state.display));
    EXPECT_EQ(state.display.frame_width, 200);
    EXPECT_EQ(state.display.frame_height, 100);
    EXPECT_EQ(state.display.view_width, 1280);
    EXPECT_EQ(state.display.view_height, 640);
    const QImage image = test::render_emf(state.display.metafile, 200, 100);
    EXPECT_EQ(image.pixel(50, 25), 0xFFFF0000u);   // the rectangle's left half
    EXPECT_EQ(image.pixel(150, 75), 0xFFFFFFFFu);
    // Shown once: a display metafile already there is kept.
    const std::vector<uint8_t> shown = state.display.metafile;
    show_metafile_document(state.display, state.document.bytes(), state.settings.capture_type);
    EXPECT_EQ(state.display.metafile, shown);
}

// Without the placeable header a Windows metafile takes its size from the
// window its records set, or, setting none, from the bounds of its drawing;
// it is shown like any other.
TEST(MetafileLoadTest, WindowsMetafileWithoutPlaceableHeader) {
    const auto u = [](int v) { return static_cast<uint16_t>(v); };
    const auto red_rectangle = [&](test::WmfBuilder& wmf, int left, int top, int right, int bottom) {
        wmf.add(wmf::kCreateBrushIndirect, {0, 0x00FF, 0, 0})
            .add(wmf::kSelectObject, {0})
            .add(wmf::kCreatePenIndirect, {5, 0, 0, 0, 0})  // PS_NULL
            .add(wmf::kSelectObject, {1})
            .add(wmf::kRectangle, {u(bottom), u(right), u(top), u(left)});
    };
    struct Case {
        const char* what;
        bool window;
        int32_t frame_width, frame_height;
    } const cases[] = {{"window", true, 400, 200}, {"drawing", false, 100, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::WmfBuilder wmf;
        if (c.window) wmf.add(wmf::kSetWindowOrg, {u(-100), u(-300)}).add(wmf::kSetWindowExt, {200, 400});
        red_rectangle(wmf, -300, -100, -200, -50);
        const std::vector<uint8_t> file = wmf.finish();
        DisplayView view;
        show_metafile_document(view, file, kDocumentWmf);
        ASSERT_FALSE(view.metafile.empty());
        EXPECT_NEAR(view.frame_width, c.frame_width, 1);
        EXPECT_NEAR(view.frame_height, c.frame_height, 1);
        const QImage image = test::render_emf(view.metafile, view.frame_width, view.frame_height);
        if (c.window) {
            // The rectangle in the window's top left quarter.
            EXPECT_EQ(image.pixel(50, 25), 0xFFFF0000u);
            EXPECT_EQ(image.pixel(150, 75), 0xFFFFFFFFu);
        } else {
            EXPECT_EQ(image.pixel(view.frame_width / 2, view.frame_height / 2), 0xFFFF0000u);
        }
    }
    // Nothing drawn and no window: no picture.
    DisplayView view;
    show_metafile_document(view, test::WmfBuilder().finish(), kDocumentWmf);
    EXPECT_TRUE(view.metafile.empty());
}

// A picture of 10 x 10 pixels drawn 1000 pixels wide: a rectangle to 5.55
// of its pixels ends at 555, not at 600 (its coordinates are not rounded to
// whole pixels of the picture first), in the window and in saved bitmaps.
TEST(MetafileLoadTest, SmallPictureDrawnLargeKeepsFractions) {
    using namespace emf;
    std::vector<uint8_t> emf = test::EmfBuilder(10, 10)
                                         .add(kSetMapMode, {8})  // anisotropic
                                         .add(kSetWindowExtEx, {1000, 1000})
                                         .add(kSetViewportExtEx, {10, 10})
                                         .add(kCreateBrushIndirect, {1, 0, 0x0000FF, 0})
                                         .add(kSelectObject, {1})
                                         .add(kSelectObject, {0x80000008})  // NULL_PEN
                                         .add(kRectangle, {0, 0, 555, 555})
                                         .finish();
    // A frame of exactly 10 x 10 pixels of a device of 1000 pixels on 100 mm.
    for (const std::size_t at : {32u, 36u, 80u, 84u}) put_le32(emf.data() + at, 100);
    for (const std::size_t at : {72u, 76u}) put_le32(emf.data() + at, 1000);
    DisplayView view;
    load_enhanced_metafile(view, emf);
    ASSERT_EQ(view.frame_width, 10);
    const auto paint = [&](auto&& draw) {
        QImage image(1000, 1000, QImage::Format_RGB32);
        image.fill(0xFFFFFFFF);
        QPainter painter(&image);
        PainterContext dc(painter);
        draw(dc);
        return image;
    };
    view.view_width = view.client_width = 1000;
    view.view_height = view.client_height = 1000;
    const QImage images[] = {
        paint([&](PainterContext& dc) { play_display_on_white(view, dc, {1000, 1000}); }),
        paint([&](PainterContext& dc) { paint_display(view, false, kWhite, dc); }),
    };
    for (const QImage& image : images) {
        EXPECT_EQ(image.pixel(540, 540), 0xFFFF0000u);
        EXPECT_EQ(image.pixel(570, 300), 0xFFFFFFFFu);
        EXPECT_EQ(image.pixel(300, 570), 0xFFFFFFFFu);
    }
}

TEST(MetafilePrintTest, PageGeometryOfThePlotOnA600DpiPage) {
    DisplayView view;
    view.frame_width = 7750;
    view.frame_height = 10500;
    const PageGeometry g = printer_page_geometry({600, 600, 4800, 6600}, view);
    EXPECT_EQ(g.x, 300);
    EXPECT_EQ(g.y, 300);
    EXPECT_EQ(g.width, 4200);
    EXPECT_EQ(g.height, 5690);
    // A wide picture on the same page is limited by the width; a very tall
    // one by the height.
    view.frame_width = 10500;
    view.frame_height = 1000;
    EXPECT_EQ(printer_page_geometry({600, 600, 4800, 6600}, view).height, 400);
    view.frame_width = 1000;
    view.frame_height = 10500;
    const PageGeometry tall = printer_page_geometry({600, 600, 4800, 6600}, view);
    EXPECT_EQ(tall.height, 6000);
    EXPECT_EQ(tall.width, 571);
    EXPECT_EQ(tall.unit, 1);
}

TEST(MetafilePrintTest, PagesTooLargeForSixteenBitsUseACoarserGrid) {
    DisplayView view;
    view.frame_width = 7750;
    view.frame_height = 10500;
    struct Case {
        const char* what;
        PrinterMetrics printer;
        int32_t unit;
    };
    // US Letter, 8 x 10.5 inches printable: at 3600 dpi the plot is 36,580
    // pixels high, past 16 bits; at 12,000 dpi over 120,000.
    const Case cases[] = {
        {"600 dpi", {600, 600, 4800, 6300}, 1},
        {"3600 dpi", {3600, 3600, 28800, 37800}, 2},
        {"12000 dpi", {12000, 12000, 96000, 126000}, 4},
        {"3600 by 600 dpi", {3600, 600, 28800, 6300}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PageGeometry g = printer_page_geometry(c.printer, view);
        EXPECT_EQ(g.unit, c.unit);
        // Half an inch in, the picture's proportions, the page's limits,
        // to within one grid unit.
        EXPECT_NEAR(g.x * g.unit, c.printer.dpi_x / 2, g.unit);
        EXPECT_NEAR(g.y * g.unit, c.printer.dpi_y / 2, g.unit);
        const double inches_wide = static_cast<double>(g.width) * g.unit / c.printer.dpi_x;
        const double inches_high = static_cast<double>(g.height) * g.unit / c.printer.dpi_y;
        EXPECT_NEAR(inches_high / inches_wide, 10500.0 / 7750, 0.01);
        EXPECT_LE(g.height * g.unit, c.printer.height - c.printer.dpi_y);
        EXPECT_LE(g.width * g.unit, c.printer.width - c.printer.dpi_x);
        EXPECT_GT(g.height * g.unit, c.printer.height - c.printer.dpi_y - 2 * c.printer.dpi_y);
    }
    // A printer without resolution gives no page at all.
    const PageGeometry none = printer_page_geometry({0, 0, 4800, 6600}, view);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 0);
}

}  // namespace
}  // namespace quelix
