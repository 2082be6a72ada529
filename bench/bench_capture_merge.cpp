// Several traces in one plot: 34 plotter captures of 1601 points merged one
// after the other into the plot shown, as many as there are trace pens.
#include "capture/trace_merge.h"
#include "engine/hpgl_plot.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace quelix {
namespace {

constexpr int kTraces = 34;

void BM_Merge34Traces(benchmark::State& state) {
    sim::Model model;
    model.points = 1601;
    const std::string text = sim::hpgl_plot(model, sim::TwoPort(model));
    const std::vector<uint8_t> plot(text.begin(), text.end());
    std::size_t merged_bytes = 0;
    for (auto _ : state) {
        uint16_t counter = 0;
        std::vector<uint8_t> shown = plot;
        for (int i = 0; i < kTraces; ++i) shown = std::move(*merge_hpgl_trace(shown, plot, counter));
        merged_bytes = shown.size();
        benchmark::DoNotOptimize(shown.data());
    }
    state.counters["plot_bytes"] = static_cast<double>(plot.size());
    state.counters["merged_bytes"] = static_cast<double>(merged_bytes);
}
BENCHMARK(BM_Merge34Traces)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quelix
