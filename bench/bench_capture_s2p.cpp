// S2P assembly for 1601 and 30 001 points (N is a 16-bit count): the
// conversion of the four traces to magnitude and angle with the reference
// plane extension, and the text written from them.
#include "capture/s2p_text.h"
#include "core/byte_order.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace quelix {
namespace {

// Holds the four S-parameter traces and the frequency column as raw little-endian bytes: each
// trace point is kTracePointBytes long, with the real part at offset 0 and the imaginary part at
// offset 8.
struct Traces {
    std::vector<uint8_t> s11, s21, s12, s22, frequencies;
};

// A filter-like response: magnitudes over several decades, angles all round.
Traces make_traces(std::size_t points) {
    Traces t;
    // All buffers are sized first because put_le_double writes into existing storage by index.
    for (std::vector<uint8_t>* trace : {&t.s11, &t.s21, &t.s12, &t.s22}) trace->resize(points * kTracePointBytes);
    t.frequencies.resize(points * kFrequencyBytes);
    for (std::size_t i = 0; i < points; ++i) {
        // Frequencies start at 1 GHz and step by 2e9/points, so the last one stays just below 3
        // GHz; for 1601 points, i = 1600 gives about 2.99875e9 Hz.
        const double hz = 1e9 + 2e9 * static_cast<double>(i) / static_cast<double>(points);
        put_le_double(&t.frequencies[i * kFrequencyBytes], hz);
        int k = 0;
        for (std::vector<uint8_t>* trace : {&t.s11, &t.s21, &t.s12, &t.s22}) {
            // The exponent swings between -3 and +3, so magnitudes span 1e-3 to 1e3; k shifts each
            // trace's sine slightly.
            const double magnitude = std::pow(10.0, -3.0 * std::sin(static_cast<double>(i + k) * 0.001));
            // Each trace turns at its own rate of 0.01*(k+3) rad per point, so s11 wraps every
            // 2π/0.03 ≈ 209 points.
            const double phase = static_cast<double>(i * (k + 3)) * 0.01;
            put_le_double(&(*trace)[i * kTracePointBytes], magnitude * std::cos(phase));
            put_le_double(&(*trace)[i * kTracePointBytes + 8], magnitude * std::sin(phase));
            ++k;
        }
    }
    return t;
}

void BM_S2pConversion(benchmark::State& state) {
    const std::size_t points = static_cast<std::size_t>(state.range(0));
    const Traces raw = make_traces(points);
    for (auto _ : state) {
        // The copy is kept outside the timed region, so only the four conversions are measured and
        // each pass starts from the raw rectangular values.
        state.PauseTiming();
        Traces t = raw;
        state.ResumeTiming();
        // Each trace gets its own delay: 0.25 ns for s11, 0.125 ns for s21 and s12, and zero for
        // s22.
        to_magnitude_angle(t.s11, t.frequencies, 0.25e-9, true);
        to_magnitude_angle(t.s21, t.frequencies, 0.125e-9, true);
        to_magnitude_angle(t.s12, t.frequencies, 0.125e-9, true);
        to_magnitude_angle(t.s22, t.frequencies, 0.0, true);
        benchmark::DoNotOptimize(t.s22.data());
    }
    // Items are frequency points, not traces, so the rate reads as points per second for all four
    // conversions together.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points));
}
BENCHMARK(BM_S2pConversion)->Arg(1601)->Arg(30001)->Unit(benchmark::kMicrosecond);

void BM_S2pText(benchmark::State& state) {
    const std::size_t points = static_cast<std::size_t>(state.range(0));
    Traces t = make_traces(points);
    // The conversion runs once before the loop, with zero delay, so the timed loop measures only
    // write_s2p_text.
    for (std::vector<uint8_t>* trace : {&t.s11, &t.s21, &t.s12, &t.s22}) to_magnitude_angle(*trace, t.frequencies, 0, false);
    S2pTextInput input;
    input.corrected = true;
    input.ref_plane_extension = true;
    input.port1_delay = 1.25e-10;
    input.impedance = 50.0;
    input.points = points;
    input.s11 = t.s11;
    input.s21 = t.s21;
    input.s12 = t.s12;
    input.s22 = t.s22;
    input.frequencies = t.frequencies;
    // Keeps the size of the last text; the input never changes, so every pass yields the same
    // size.
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> text = write_s2p_text(input);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    // Bytes per second is the last text size times the iterations, which holds because each pass
    // writes identical text.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points));
}
BENCHMARK(BM_S2pText)->Arg(1601)->Arg(30001)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quelix
