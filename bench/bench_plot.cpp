// A plot of 34 merged traces of 1601 points: parsing it into the display
// metafile, and playing that metafile onto a page-sized raster and into a
// window-sized image (one repaint), and the repaints after it.
#include "core/headless_host.h"
#include "program/program_state.h"
#include "gfx/emf_player.h"
#include "gfx/painter_context.h"
#include "display/display_metafile.h"
#include "display/display_picture.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace quelix {
namespace {

constexpr int kTraces = 34;
constexpr int kPoints = 1601;

// Graticule and annotation as an analyser plots them, then the traces with
// the trace pens BA0 ... BD3, each one polyline.
std::string merged_plot() {
    std::string text = "IN;DF;SC0,1000,0,1000;SP1;";
    for (int i = 0; i <= 10; ++i) {
        text += "PU" + std::to_string(i * 100) + ",0;PD" + std::to_string(i * 100) + ",1000;";
        text += "PU0," + std::to_string(i * 100) + ";PD1000," + std::to_string(i * 100) + ";";
    }
    text += "PU0,1020;LBCH1 S21 log MAG 10 dB/ REF 0 dB\x03PU0,-30;LBSTART 0.050 GHz      STOP 20.050 GHz\x03";
    const char* banks[] = {"BA", "BB", "BC", "BD"};
    for (int t = 0; t < kTraces; ++t) {
        text += std::string(banks[t / 10]) + std::to_string(t % 10) + ";PU0,500;PD";
        for (int p = 0; p < kPoints; ++p) {
            const double x = 1000.0 * p / (kPoints - 1);
            const double y = 500 + 300 * std::sin(p * 0.02 + t * 0.3) * std::exp(-p / 2000.0) + t * 5;
            text += std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y));
            text += p + 1 < kPoints ? "," : ";";
        }
        text += "PU;";
    }
    return text;
}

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

void BM_RepaintWindow(benchmark::State& bench) {
    Plot plot;
    plot.state.settings.fit_to_window = 1;
    plot.state.display.client_width = 650;
    plot.state.display.client_height = 525;
    QImage image(650, 525, QImage::Format_RGB32);
    for (auto _ : bench) {
        image.fill(Qt::white);
        QPainter painter(&image);
        PainterContext dc(painter);
        paint_display(plot.state.display, plot.state.settings.fit_to_window != 0, plot.state.plot.pen_colours[0], dc);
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
