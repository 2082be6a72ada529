// The window draws plots without the line segments it has drawn already in
// the same pen (a thick pen's passes, shrunk); the picture must still be the
// plot: next to every segment drawn, all but 0.5 % of the ink pixels the
// same, and none of them more than a pixel away from the other's ink.
#include "core/headless_host.h"
#include "display/display_metafile.h"
#include "display/display_picture.h"
#include "gfx/painter_context.h"
#include "program/program_state.h"
#include "support/corpus.h"
#include "support/merged_plot.h"
#include "support/temp_dir.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>

namespace quelix {
namespace {

struct Window {
    const char* name;
    bool fit;
    int32_t width, height;
};
// The window as it opens (fitted), a large one, and the plot at its own
// size with scroll bars.
constexpr Window kWindows[] = {{"650 x 525 fitted", true, 650, 525},
                               {"1600 x 1200 fitted", true, 1600, 1200},
                               {"fixed scale", false, 900, 700}};

QImage paint(const DisplayView& view, bool fit, bool screen_lines) {
    QImage image(view.client_width, view.client_height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PainterContext dc(painter);
    // As the window paints, but for the lines compared.
    dc.set_shrink_smoothly(true);
    dc.set_screen_lines(screen_lines);
    paint_display(view, fit, kBlack, dc);
    return image;
}

bool ink(const QImage& image, int x, int y) { return (image.pixel(x, y) & 0xffffff) != 0xffffff; }

// Whether ink of `image` lies within one pixel (sideways or diagonally) of x, y.
bool ink_near(const QImage& image, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < image.width() && ny < image.height() && ink(image, nx, ny)) return true;
        }
    return false;
}

// Renders `hpgl` in every window both ways and compares the ink.
void expect_same_plot(const std::string& name, const std::string& hpgl) {
    SCOPED_TRACE(name);
    HeadlessHost host;
    ProgramState state(host);
    ASSERT_EQ(render_plot(display_context(state), hpgl, {}), 0);
    for (const Window& w : kWindows) {
        SCOPED_TRACE(w.name);
        state.display.client_width = w.width;
        state.display.client_height = w.height;
        const QImage every = paint(state.display, w.fit, false);
        const QImage screen = paint(state.display, w.fit, true);
        int64_t inked = 0, differing = 0, far = 0;
        for (int y = 0; y < every.height(); ++y)
            for (int x = 0; x < every.width(); ++x) {
                const bool a = ink(every, x, y), b = ink(screen, x, y);
                if (!a && !b) continue;
                ++inked;
                if (every.pixel(x, y) != screen.pixel(x, y)) ++differing;
                if ((a && !ink_near(screen, x, y)) || (b && !ink_near(every, x, y))) ++far;
            }
        ASSERT_GT(inked, 0);
        EXPECT_LE(static_cast<double>(differing) / static_cast<double>(inked), 0.005)
            << differing << " of " << inked << " ink pixels differ";
        EXPECT_EQ(far, 0) << "pixels more than one pixel from the other picture's ink";
        // The window's picture is the one with screen lines, whether it
        // plays the metafile or replays it after a resize.
        DisplayPicture picture;
        EXPECT_EQ(picture.paint(state.display, w.fit, kBlack, Qt::white, 1.0), screen);
        state.display.client_width = w.width + 7;
        picture.paint(state.display, w.fit, kBlack, Qt::white, 1.0);
        state.display.client_width = w.width;
        EXPECT_EQ(picture.paint(state.display, w.fit, kBlack, Qt::white, 1.0), screen);
    }
}

TEST(ScreenLines, MergedTracesKeepTheirInk) { expect_same_plot("34 merged traces", test::merged_plot()); }

// A new drawing in the same window is played, not the last one replayed.
TEST(ScreenLines, ANewPlotIsPaintedAnew) {
    HeadlessHost host;
    ProgramState state(host);
    state.display.client_width = 650;
    state.display.client_height = 525;
    DisplayPicture picture;
    for (const char* hpgl : {"IN;SP1;PU100,100;PD4000,3000;", "IN;SP1;PU100,3000;PD4000,100;PD4000,3000;"}) {
        SCOPED_TRACE(hpgl);
        ASSERT_EQ(render_plot(display_context(state), hpgl, {}), 0);
        EXPECT_EQ(picture.paint(state.display, true, kBlack, Qt::white, 1.0), paint(state.display, true, true));
    }
}

TEST(ScreenLines, CorpusPlotsKeepTheirInk) {
    std::filesystem::path dir;
    test::require_corpus("hpgl", dir);
    if (dir.empty()) return;
    int plots = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".plt" && extension != ".hpgl") continue;
        const std::vector<uint8_t> bytes = test::read_file(entry.path());
        expect_same_plot(entry.path().filename().string(), std::string(bytes.begin(), bytes.end()));
        ++plots;
    }
    EXPECT_GT(plots, 0);
}

}  // namespace
}  // namespace quelix
