#include "display/display_picture.h"

#include "core/headless_host.h"
#include "program/program_state.h"
#include "gfx/painter_context.h"
#include "display/display_metafile.h"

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

}  // namespace
}  // namespace quelix
