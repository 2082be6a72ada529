#include "display/display_picture.h"

#include "core/headless_host.h"
#include "program/program_state.h"
#include "gfx/painter_context.h"
#include "display/bitmap_document.h"
#include "display/display_metafile.h"
#include "image/bmp_fixture.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace quelix {
namespace {

struct DisplayPictureTest : testing::Test {
    HeadlessHost host;
    ProgramState state{host};
    DisplayPicture picture;

    void SetUp() override {
        state.settings.fit_to_window = 0;
        state.display.client_width = 300;
        state.display.client_height = 200;
        ASSERT_EQ(render_plot(display_context(state), "SP1;PU0,0;PD2000,2000;PU0,2000;PD2000,0;", {}), 0);
        update_scroll_ranges(state.display, false);
    }

    // The client area painted directly, as a window would without the picture.
    QImage painted_directly() const {
        QImage image(state.display.client_width, state.display.client_height, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        PainterContext dc(painter);
        dc.set_screen_lines(true);
        paint_display(state.display, state.settings.fit_to_window != 0, state.plot.pen_colours[0], dc);
        return image;
    }

    const QImage& paint_picture(double pixel_ratio) {
        return picture.paint(state.display, state.settings.fit_to_window != 0, state.plot.pen_colours[0], Qt::white,
                             pixel_ratio);
    }
    QImage picture_image() { return paint_picture(1.0).copy(); }
};

TEST_F(DisplayPictureTest, ShowsWhatPaintingDirectlyShows) {
    EXPECT_EQ(picture_image(), painted_directly());
}

TEST_F(DisplayPictureTest, FollowsEveryChangeOfWhatItIsDrawnFrom) {
    const QImage first = picture_image();
    EXPECT_EQ(picture_image(), first);  // nothing changed: the same picture

    // Scrolled, resized, switched to fit, and a metafile changed in place
    // (same length): each shows what painting directly shows.
    state.display.h_scroll = 40;
    state.display.v_scroll = 30;
    EXPECT_NE(picture_image(), first);
    EXPECT_EQ(picture_image(), painted_directly());

    state.display.client_width = 200;
    EXPECT_EQ(picture_image().width(), 200);
    EXPECT_EQ(picture_image(), painted_directly());

    state.settings.fit_to_window = 1;
    update_scroll_ranges(state.display, true);
    EXPECT_EQ(picture_image(), painted_directly());

    const QImage before = picture_image();
    ASSERT_EQ(render_plot(display_context(state), "SP1;PU0,2000;PD2000,2000;PU0,0;PD0,2000;", {}), 0);
    EXPECT_NE(picture_image(), before);
    EXPECT_EQ(picture_image(), painted_directly());
}

TEST_F(DisplayPictureTest, HighDensityScreensGetOneImagePixelPerScreenPixel) {
    const QImage& image = paint_picture(2.0);
    EXPECT_EQ(image.size(), QSize(600, 400));
    EXPECT_EQ(image.devicePixelRatio(), 2.0);
}

// A large screen bitmap shrunk to fit the window: its one-pixel grid lines
// fall between the rows kept by the colour-on-colour rule, so the screen
// averages instead and every line still shows, as grey.
TEST_F(DisplayPictureTest, ShrunkBitmapsAreAveragedSoThinLinesSurvive) {
    const std::vector<uint8_t> grid =
        test::make_bitmap(600, 400, 24, 0, [](int32_t, int32_t y) { return y % 4 == 1 ? 0x000000u : 0xFFFFFFu; });
    state.settings.fit_to_window = 1;
    state.display.client_width = 150;
    state.display.client_height = 100;
    draw_bitmap_document(display_context(state), grid);
    update_scroll_ranges(state.display, true);
    const QImage image = picture_image();
    int grey_rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb middle = image.pixel(image.width() / 2, y);
        grey_rows += qGray(middle) > 100 && qGray(middle) < 230;
    }
    EXPECT_GE(grey_rows, 90);
}

}  // namespace
}  // namespace quelix
