#include "app/document_view.h"
#include "app/main_window.h"
#include "core/headless_host.h"
#include "plot/display_metafile.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace quelix {
namespace {

// Counts the pixels that are not white.
int ink(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) != qRgb(255, 255, 255);
    return count;
}

struct DocumentViewTest : ::testing::Test {
    test::TempDir dir;
    HeadlessHost host;
    MainWindow window{dir / "q.HIS", "", &host};
    DocumentView& view = *window.document_view();

    // A 2000 x 3000 pixel picture filled black, shown at fixed scale when
    // fit_to_window is off.
    void show_large_picture(bool fit) {
        ProgramState& state = window.state();
        state.settings.fit_to_window = fit;
        DrawContext* dc = create_display_metafile(state, 2000, 3000, 2000, 3000);
        ASSERT_NE(dc, nullptr);
        dc->select_object(dc->create_brush(Colour{0, 0, 0}));
        dc->fill_rect({0, 0, 2000, 3000});
        ASSERT_TRUE(close_display_metafile(state));
        state.document_type = 20;
        update_scroll_ranges(state.display, fit);
        view.refresh();
    }
};

TEST_F(DocumentViewTest, FixedScaleScrollBarsMoveThePicture) {
    window.resize(400, 300);
    window.show();
    show_large_picture(false);
    const DisplayView& display = window.state().display;
    ASSERT_GT(display.client_height, 0);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 3000 - display.client_height);
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 2000 - display.client_width);

    view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(display.v_scroll, display.client_height);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &down);
    EXPECT_EQ(display.v_scroll, display.client_height + 16);
    view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(display.v_scroll, display.v_scroll_max);
    view.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(display.h_scroll, 16);
}

TEST_F(DocumentViewTest, FitModeHasNoScrollRangeAndBusyPaintsNothing) {
    window.resize(400, 300);
    window.show();
    show_large_picture(true);
    EXPECT_EQ(window.state().display.v_scroll_max, 0);
    EXPECT_GT(ink(view.viewport()->grab().toImage()), 1000);
    window.state().busy = 1;
    EXPECT_EQ(ink(view.viewport()->grab().toImage()), 0);
}

}  // namespace
}  // namespace quelix
