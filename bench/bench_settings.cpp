// Settings image encode/decode: runs at every start and exit.
#include "core/settings.h"

#include <benchmark/benchmark.h>

static void BM_SettingsRoundTrip(benchmark::State& state) {
    const quelix::Settings s = quelix::start_settings();
    for (auto _ : state) {
        quelix::SettingsImage image = quelix::settings_to_image(s);
        benchmark::DoNotOptimize(quelix::settings_from_image(image));
    }
}
BENCHMARK(BM_SettingsRoundTrip);
