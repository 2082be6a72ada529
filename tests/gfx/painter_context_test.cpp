/*
 * Draws DrawContext calls through PainterContext onto white RGB32 images and checks the pixels: by
 * counting dark pixels, by comparing with the same figure drawn straight with QPainter, or by
 * comparing direct painting with a recorded metafile played back. Each paint call makes a fresh
 * image, painter and context, and closes the context before the image is returned.
 */
#include "gfx/painter_context.h"

#include "gfx/emf_player.h"
#include "gfx/emf_recorder.h"
#include "gfx_samples.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace quelix {
namespace {

// Paints on a white RGB32 image of the given size.
QImage paint(int width, int height, const std::function<void(DrawContext&)>& draw) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    {
        PainterContext dc(painter);
        draw(dc);
    }
    return image;
}

// A pixel counts as dark when its grey value is below 128, so black ink is dark and white, pink or
// light fills are not.
bool dark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

int dark_pixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += dark(image, x, y);
    return n;
}

// A window of 1000 shown in a viewport of 100 scales by 0.1, so the line at y 500 lands on row 50
// and spans x 0 to 99; a count of 100 dark pixels means one row and nothing else.
TEST(PainterContext, LinesStayOnePixelWideWhenScaled) {
    const QImage image = paint(100, 100, [](DrawContext& dc) {
        dc.set_map_mode(MapMode::anisotropic);
        dc.set_window_ext({1000, 1000});
        dc.set_viewport_ext({100, 100});
        dc.move_to({0, 500});
        dc.line_to({990, 500});
    });
    for (int x = 0; x < 99; ++x) EXPECT_TRUE(dark(image, x, 50)) << x;
    EXPECT_EQ(dark_pixels(image), 100);
}

// The first 400 points fall seven to a column (x = i / 7) with y jumping about, and the next 200
// turn back on themselves. Drawn one line_to at a time, they must match a single QPainter polyline
// with a cosmetic pen, pixel for pixel.
TEST(PainterContext, DensePolylinesCoverTheSamePixelsAsWhenDrawnWhole) {
    // Many points per pixel column and row, as a shrunk trace has.
    std::vector<Point> points;
    for (int i = 0; i < 400; ++i) points.push_back({i / 7, 20 + ((i * 37) % 23) - ((i / 3) % 5)});
    for (int i = 0; i < 200; ++i) points.push_back({57 - ((i * 13) % 9), 40 + i / 9});
    const QImage drawn = paint(80, 80, [&](DrawContext& dc) {
        dc.move_to(points[0]);
        for (const Point& p : points) dc.line_to(p);
    });
    QImage reference(80, 80, QImage::Format_RGB32);
    reference.fill(Qt::white);
    {
        QPainter painter(&reference);
        painter.setPen(QPen(Qt::black, 0));
        QPolygon polyline;
        for (const Point& p : points) polyline << QPoint(p.x, p.y);
        painter.drawPolyline(polyline);
    }
    EXPECT_EQ(drawn, reference);
}

// On the window, lines along rows and columns skip the painter; they must
// still keep to its clip, its transformation and the image's pixel ratio.
TEST(PainterContext, ScreenLinesKeepToThePaintersClipAndScale) {
    struct Case {
        const char* name;
        double pixel_ratio;
        std::function<void(QPainter&)> set_up;
    };
    const Case cases[] = {
        {"plain", 1, [](QPainter&) {}},
        {"clipped", 1, [](QPainter& painter) { painter.setClipRect(QRect(20, 20, 30, 30)); }},
        {"scaled", 1, [](QPainter& painter) { painter.scale(2, 2); }},
        {"pixel ratio 2", 2, [](QPainter&) {}},
        {"translucent", 1, [](QPainter& painter) { painter.setOpacity(0.5); }},
    };
    // Mostly row and column runs, with one diagonal step from (60, 40) to (61, 41).
    const Point staircase[] = {{5, 10}, {60, 10}, {60, 40}, {61, 41}, {61, 70}, {10, 70}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto draw = [&](bool screen_lines) {
            QImage image(100, 100, QImage::Format_RGB32);
            image.setDevicePixelRatio(c.pixel_ratio);
            image.fill(Qt::white);
            QPainter painter(&image);
            // The painter's clip, scale or opacity is set before the context is made; screen lines
            // on and off must then give the same image.
            c.set_up(painter);
            {
                PainterContext dc(painter);
                dc.set_screen_lines(screen_lines);
                dc.move_to(staircase[0]);
                dc.lines_to(staircase);
            }
            return image;
        };
        EXPECT_EQ(draw(true), draw(false));
    }
}

// A line drawn again must show again when anything drew over it, or the
// clip that cut it changed, in between.
TEST(PainterContext, RepeatedLineShowsAfterWhateverCameBetween) {
    struct Case {
        const char* name;
        bool clipped_first;  // the first line is drawn inside a clip lifted afterwards
        std::function<void(DrawContext&)> between;
    };
    const Case cases[] = {
        {"a filled rectangle", false, [](DrawContext& dc) { dc.fill_rect({0, 0, 20, 20}); }},
        {"a line in another pen", false,
         [](DrawContext& dc) {
             dc.select_object(stock_object(StockObject::white_pen));
             dc.move_to({0, 10});
             dc.line_to({19, 10});
             dc.select_object(stock_object(StockObject::black_pen));
         }},
        {"a clip that is lifted", true, [](DrawContext&) {}},
    };
    // A clip over x 0..5, so in the clipped case the first line shows only on those columns until
    // the same line is drawn again.
    const Point box[] = {{0, 0}, {5, 0}, {5, 20}, {0, 20}};
    const uint32_t one_figure[] = {4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = paint(20, 20, [&](DrawContext& dc) {
            if (c.clipped_first) dc.set_clip(box, one_figure);
            dc.move_to({0, 10});
            dc.line_to({19, 10});
            if (c.clipped_first) dc.set_clip({}, {});
            c.between(dc);
            dc.move_to({0, 10});
            dc.line_to({19, 10});
        });
        // Every pixel of the line up to x 18 must be dark after the second drawing, whatever came
        // in between.
        for (int x = 0; x < 19; ++x) EXPECT_TRUE(dark(image, x, 10)) << x;
    }
}

TEST(PainterContext, ShrinkingBlackOnWhiteKeepsThinInk) {
    // One dark column in 16 that a 4-pixel-wide nearest-neighbour sample misses.
    const test::OneBitDib dib = test::one_bit_dib(16, 16, [](int x, int) { return x == 1; });
    const auto draw_with = [&](StretchMode mode) {
        return paint(8, 8, [&](DrawContext& dc) {
            dc.set_stretch_mode(mode);
            dc.stretch_dib({0, 0, 4, 4}, {0, 0, 16, 16}, dib.info, dib.bits, kRopSrcCopy);
        });
    };
    // black_on_white keeps the ink: column 0 dark on all four rows and exactly four dark pixels,
    // while colour_on_colour loses the column.
    const QImage kept = draw_with(StretchMode::black_on_white);
    for (int y = 0; y < 4; ++y) EXPECT_TRUE(dark(kept, 0, y));
    EXPECT_EQ(dark_pixels(kept), 4);
    EXPECT_EQ(dark_pixels(draw_with(StretchMode::colour_on_colour)), 0);
}

// The 2 by 2 bitmap enlarged 4 times at (1, 1) turns its inked top-left pixel into the block 1..4,
// 16 dark pixels; (5, 5) takes the bitmap's white and (0, 0) keeps the pink fill. Ink staying
// top-left shows the bottom-up rows are not mirrored.
TEST(PainterContext, StretchPaintsTheBackgroundAndMirrorsNothing) {
    // Ink in the top-left pixel only; enlarged 4 times.
    const test::OneBitDib dib = test::one_bit_dib(2, 2, [](int x, int y) { return x == 0 && y == 0; });
    const QImage image = paint(10, 10, [&](DrawContext& dc) {
        fill_rect_with_colour(dc, {0, 0, 10, 10}, {255, 200, 200});
        dc.stretch_dib({1, 1, 8, 8}, {0, 0, 2, 2}, dib.info, dib.bits, kRopSrcCopy);
    });
    EXPECT_TRUE(dark(image, 1, 1));
    EXPECT_TRUE(dark(image, 4, 4));
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 200, 200));
    EXPECT_EQ(dark_pixels(image), 16);
}

// The centre shows the context's default brush as white, a corner outside the ellipse keeps the
// blue fill, and (10, 25) on the left edge shows the pen.
TEST(PainterContext, EllipseIsFilledWithTheBrushAndOutlinedWithThePen) {
    const QImage image = paint(50, 50, [](DrawContext& dc) {
        fill_rect_with_colour(dc, {0, 0, 50, 50}, {0, 0, 255});
        dc.ellipse({10, 10, 40, 40});
    });
    EXPECT_EQ(image.pixel(25, 25), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 255));
    EXPECT_TRUE(dark(image, 10, 25));
}

// From (100, 50) round to (50, 0) counter-clockwise covers only the upper right quarter; the
// bounds of 48 and 52 leave room for the pen around the centre lines.
TEST(PainterContext, ArcRunsCounterClockwise) {
    // From three o'clock to twelve o'clock: the upper right quarter only.
    const QImage image = paint(101, 101, [](DrawContext& dc) { dc.arc({0, 0, 100, 100}, {100, 50}, {50, 0}); });
    EXPECT_GT(dark_pixels(image), 50);
    for (int y = 0; y < 101; ++y)
        for (int x = 0; x < 101; ++x)
            if (dark(image, x, y)) {
                EXPECT_TRUE(x >= 48 && y <= 52) << x << "," << y;
            }
}

TEST(PainterContext, SetPixelColoursExactlyOnePixel) {
    const QImage image = paint(10, 10, [](DrawContext& dc) { dc.set_pixel({3, 4}, {10, 20, 30}); });
    EXPECT_EQ(image.pixel(3, 4), qRgb(10, 20, 30));
    EXPECT_EQ(dark_pixels(image), 1);
}

// The bitmap is an X, so a flip in either direction would change the picture. The frame equals the
// recorder's 400 by 400 size, and playback must paint exactly what direct drawing does.
TEST(PainterContext, PlayedMetafileMatchesDirectPainting) {
    const test::OneBitDib dib = test::one_bit_dib(16, 16, [](int x, int y) { return x == y || x == 15 - y; });
    const auto draw = [&](DrawContext& dc) { draw_sample(dc, dib); };
    EmfRecorder recorder(400, 400);
    draw(recorder);
    const std::vector<uint8_t> emf = recorder.finish();
    const QImage direct = paint(400, 400, draw);
    const QImage played = paint(400, 400, [&](DrawContext& dc) { play_emf(emf, dc, {0, 0, 400, 400}); });
    EXPECT_EQ(direct, played);
}

}  // namespace
}  // namespace quelix
