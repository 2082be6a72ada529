// A plot of 34 merged traces of 1601 points: parsing it into the display
// metafile, and playing that metafile onto a page-sized raster and into a
// window-sized image (one repaint), and the repaints after it.
#include "core/headless_host.h"
#include "program/program_state.h"
#include "gfx/emf_player.h"
#include "gfx/painter_context.h"
#include "display/display_metafile.h"
#include "display/display_picture.h"
#include "support/merged_plot.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <string>

namespace quelix {
namespace {

using test::merged_plot;

struct Plot {
    HeadlessHost host;
    ProgramState state{host};
    Plot() { render_plot(display_context(state), merged_plot(), {}); }
};

void BM_ParseAndRecord(benchmark::State& bench) {
    const std::string text = merged_plot();
    HeadlessHost host;
    ProgramState state(host);
    for (auto _ : bench) benchmark::DoNotOptimize(render_plot(display_context(state), text, {}));
    bench.counters["hpgl_bytes"] = static_cast<double>(text.size());
    bench.counters["emf_bytes"] = static_cast<double>(state.display.metafile.size());
}
BENCHMARK(BM_ParseAndRecord)->Unit(benchmark::kMillisecond);

void BM_PlayOntoPageRaster(benchmark::State& bench) {
    const Plot plot;
    const DisplayView& view = plot.state.display;
    QImage image(kPageViewWidth, kPageViewHeight, QImage::Format_RGB32);
    for (auto _ : bench) {
        image.fill(Qt::white);
        QPainter painter(&image);
        PainterContext dc(painter);
        dc.set_map_mode(MapMode::anisotropic);
        dc.set_window_ext({view.frame_width, view.frame_height});
        dc.set_viewport_ext({kPageViewWidth, kPageViewHeight});
        play_emf(view.metafile, dc, {0, 0, view.frame_width - 1, view.frame_height - 1});
    }
}
BENCHMARK(BM_PlayOntoPageRaster)->Unit(benchmark::kMillisecond);

// A repaint after the window was resized: the picture is painted anew, as
// the window paints it.
void BM_RepaintWindow(benchmark::State& bench) {
    Plot plot;
    plot.state.settings.fit_to_window = 1;
    plot.state.display.client_height = 525;
    DisplayPicture picture;
    const ProgramState& state = plot.state;
    int width = 650;
    for (auto _ : bench) {
        plot.state.display.client_width = width;
        width = width == 650 ? 651 : 650;
        benchmark::DoNotOptimize(picture.paint(state.display, state.settings.fit_to_window != 0,
                                               state.plot.pen_colours[0], Qt::white, 1.0));
    }
}
BENCHMARK(BM_RepaintWindow)->Unit(benchmark::kMillisecond);

// The window's repaints after the first: the picture painted once is copied.
void BM_RepaintWindowUnchanged(benchmark::State& bench) {
    Plot plot;
    plot.state.settings.fit_to_window = 1;
    plot.state.display.client_width = 650;
    plot.state.display.client_height = 525;
    DisplayPicture picture;
    QImage window(650, 525, QImage::Format_RGB32);
    const ProgramState& state = plot.state;
    for (auto _ : bench) {
        QPainter painter(&window);
        painter.drawImage(0, 0, picture.paint(state.display, state.settings.fit_to_window != 0,
                                              state.plot.pen_colours[0], Qt::white, 1.0));
    }
}
BENCHMARK(BM_RepaintWindowUnchanged)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quelix
