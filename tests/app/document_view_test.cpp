#include "app/commands.h"
#include "app/document_view.h"
#include "app/main_window.h"
#include "core/headless_host.h"
#include "display/display_metafile.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <memory>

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
        DrawContext* dc = create_display_metafile(display_context(state), 2000, 3000, 2000, 3000);
        ASSERT_NE(dc, nullptr);
        dc->select_object(dc->create_brush(Colour{0, 0, 0}));
        dc->fill_rect({0, 0, 2000, 3000});
        ASSERT_TRUE(close_display_metafile(display_context(state)));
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

// A text of `lines` numbered lines, as a tabular data file.
std::filesystem::path write_long_text(const test::TempDir& dir, int lines) {
    std::string text;
    for (int i = 1; i <= lines; ++i) text += "Line " + std::to_string(i) + "  1.000000E+09  -3.2500E+00\r\n";
    const auto path = dir / ("long" + std::to_string(lines) + ".dat");
    test::write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
    return path;
}

std::filesystem::path write_picture(const test::TempDir& dir, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    const auto path = dir / "big.png";
    image.save(QString::fromStdString(path.string()));
    return path;
}

// The bars are right when the document is first painted: no resize is
// needed to bring them up or take them away.
TEST_F(DocumentViewTest, LoadedDocumentsShowTheScrollBarsTheyNeed) {
    struct Case {
        const char* name;
        std::filesystem::path file;
        bool fit;
        bool vertical;
        bool horizontal;
    };
    const Case cases[] = {
        {"420-line text", write_long_text(dir, 420), true, true, false},
        {"1600 x 1200 picture at fixed scale", write_picture(dir, 1600, 1200), false, true, true},
        {"the same picture fitted", dir / "big.png", true, false, false},
        {"5-line text", write_long_text(dir, 5), false, false, false},
    };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.state().settings.fit_to_window = c.fit;
        host.file_answers.push_back(FileDialogAnswer{c.file.string(), 1});
        window.run_command(kCmdLoad);
        ASSERT_TRUE(host.messages.empty()) << host.messages.front();
        QCoreApplication::processEvents();  // up to the first paint
        EXPECT_EQ(view.verticalScrollBar()->isVisible(), c.vertical);
        EXPECT_EQ(view.horizontalScrollBar()->isVisible(), c.horizontal);
    }
}

// The mouse wheel scrolls a long text like the bar's arrows do.
TEST_F(DocumentViewTest, WheelScrollsALongText) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    host.file_answers.push_back(FileDialogAnswer{write_long_text(dir, 420).string(), 1});
    window.run_command(kCmdLoad);
    const QPointF at(50, 50);
    QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.viewport(), &wheel);
    EXPECT_GT(window.state().text_view.vertical_position(), 0);
    EXPECT_EQ(view.verticalScrollBar()->value(), window.state().text_view.vertical_position());
}

// While a capture is busy ordinary painting is off, yet every appended piece
// reaches the screen before append returns, and stays through an expose.
TEST_F(DocumentViewTest, TextAppendedWhileBusyIsPaintedAtOnce) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ProgramState& state = window.state();
    state.busy = 1;
    state.text_view.clear();
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    view.viewport()->installEventFilter(&counter);
    state.text_view.put_text(1, "S21 LOG MAG");
    EXPECT_EQ(counter.paints, 1);
    view.viewport()->removeEventFilter(&counter);
    EXPECT_GT(ink(view.viewport()->grab().toImage()), 20);
    state.text_view.new_line();
    state.text_view.clear();  // a new document blanks the window
    EXPECT_EQ(ink(view.viewport()->grab().toImage()), 0);
}

// The window's state goes before its child widgets do: the view must not
// reach back into it when it is destroyed.
TEST(DocumentViewTeardown, DoesNotTouchTheStateItDrewFrom) {
    HeadlessHost host;
    auto state = std::make_unique<ProgramState>(host);
    auto* view = new DocumentView(*state, nullptr);
    state.reset();
    delete view;
}

}  // namespace
}  // namespace quelix
