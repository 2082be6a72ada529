// Inputs shaped to cost time or memory, loaded as the window loads them
// (display_document) and, for graphics, rendered once as the window shows
// them: a WMF that makes 65,536 objects, clip storms in WMF and EMF, a
// 6 MB log of two-character lines and a 10 MB HPGL label.
//
// peak_rss_mib is the process's peak so far: run one case alone
// (--benchmark_filter=NAME) to read its own peak.
#include "program/display_document.h"
#include "core/headless_host.h"
#include "program/program_state.h"
#include "gfx/emf_records.h"
#include "gfx/wmf_records.h"
#include "display/display_bitmap.h"
#include "metafile/metafile_builders.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <string>

namespace quelix {
namespace {

double peak_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

std::vector<uint8_t> placeable(std::vector<uint8_t> records) {
    std::vector<uint8_t> file = test::placeable_header(0, 0, 1000, 1000, 1440);
    file.insert(file.end(), records.begin(), records.end());
    return file;
}

// A red square drawn after `records` extra records of the shape given.
template <typename Add>
std::vector<uint8_t> wmf_file(int records, Add&& add) {
    test::WmfBuilder wmf;
    wmf.add(wmf::kSetWindowOrg, {0, 0}).add(wmf::kSetWindowExt, {1000, 1000});
    for (int i = 0; i < records; ++i) add(wmf, i);
    wmf.add(wmf::kCreateBrushIndirect, {0, 0x00FF, 0, 0})
        .add(wmf::kSelectObject, {0})
        .add(wmf::kRectangle, {1000, 1000, 0, 0});
    return placeable(wmf.finish());
}

std::vector<uint8_t> wmf_many_objects() {
    return wmf_file(65536, [](test::WmfBuilder& wmf, int) { wmf.add(wmf::kCreatePenIndirect, {0, 1, 0, 0, 0}); });
}

// Small holes spread over the picture, none the same.
uint16_t hole_x(int i) { return static_cast<uint16_t>((i * 37) % 990); }
uint16_t hole_y(int i) { return static_cast<uint16_t>((i * 101) % 990); }

std::vector<uint8_t> wmf_clip_storm(int records) {
    return wmf_file(records, [](test::WmfBuilder& wmf, int i) {
        const uint16_t x = hole_x(i), y = hole_y(i);
        wmf.add(wmf::kExcludeClipRect, {static_cast<uint16_t>(y + 4), static_cast<uint16_t>(x + 4), y, x});
    });
}

std::vector<uint8_t> emf_clip_storm(int records) {
    test::EmfBuilder emf(1000, 1000);
    emf.add(emf::kCreateBrushIndirect, {1, emf::kBrushSolid, 0x0000FF, 0}).add(emf::kSelectObject, {1});
    for (int i = 0; i < records; ++i) {
        const uint32_t x = hole_x(i), y = hole_y(i);
        emf.add(emf::kExcludeClipRect, {x, y, x + 4, y + 4});
    }
    emf.add(emf::kRectangle, {0, 0, 1000, 1000});
    return emf.finish();
}

std::vector<uint8_t> short_line_log(std::size_t bytes) {
    std::vector<uint8_t> log;
    log.reserve(bytes);
    while (log.size() + 4 <= bytes) log.insert(log.end(), {'a', 'b', '\r', '\n'});
    return log;
}

// One label of words running off the page, or of characters each backed
// over by the next (all drawn at one place).
std::vector<uint8_t> long_label_plot(std::size_t bytes, bool backing_up) {
    std::string text = "IN;DF;PA1000,1000;LB";
    const std::string_view unit = backing_up ? "A\b" : "ABCDEFG ";
    while (text.size() + unit.size() < bytes) text += unit;
    text += "\x03";
    return {text.begin(), text.end()};
}

// Loads the document as the window does; graphics are rendered once too.
void load(benchmark::State& bench, uint16_t type, const std::vector<uint8_t>& bytes) {
    std::size_t metafile = 0, lines = 0;
    for (auto _ : bench) {
        HeadlessHost host;
        ProgramState state{host};
        state.document.assign(std::vector<uint8_t>(bytes));
        state.settings.capture_type = type;
        state.document_type = type;
        display_document(state);
        if (!is_text_document(type) && !render_display_bitmap(state.display)) bench.SkipWithError("not rendered");
        metafile = state.display.metafile.size();
        lines = static_cast<std::size_t>(state.text_view.line_count());
    }
    bench.counters["input_bytes"] = static_cast<double>(bytes.size());
    bench.counters["metafile_bytes"] = static_cast<double>(metafile);
    bench.counters["lines"] = static_cast<double>(lines);
    bench.counters["peak_rss_mib"] = peak_rss_mib();
}

void BM_WmfWith65536Objects(benchmark::State& bench) { load(bench, kDocumentWmf, wmf_many_objects()); }
BENCHMARK(BM_WmfWith65536Objects)->Unit(benchmark::kMillisecond);

void BM_WmfClipStorm(benchmark::State& bench) {
    load(bench, kDocumentWmf, wmf_clip_storm(static_cast<int>(bench.range(0))));
}
BENCHMARK(BM_WmfClipStorm)->Arg(250)->Arg(6000)->Unit(benchmark::kMillisecond);

void BM_EmfClipStorm(benchmark::State& bench) {
    load(bench, kDocumentEmf, emf_clip_storm(static_cast<int>(bench.range(0))));
}
BENCHMARK(BM_EmfClipStorm)->Arg(500)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_ShortLineLog6MB(benchmark::State& bench) { load(bench, kCaptureServiceLog, short_line_log(6u << 20)); }
BENCHMARK(BM_ShortLineLog6MB)->Unit(benchmark::kMillisecond);

void BM_HpglLabel10MB(benchmark::State& bench) {
    load(bench, kCapturePlot, long_label_plot(10u << 20, bench.range(0) != 0));
}
BENCHMARK(BM_HpglLabel10MB)->ArgName("backing_up")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quelix
