// Text documents at their largest: a 200 000-line service log formatted into
// the text view, exported as tab-separated rows, and one window's repaint.
#include "core/headless_host.h"
#include "program/program_state.h"
#include "textview/report_formatter.h"
#include "textview/text_export.h"
#include "textview/text_view_painter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Sizes the generated log and also picks the scroll target in BM_RepaintWindow, whose half of this
// (100 000) puts the view in the log's middle.
constexpr int kServiceLogLines = 200000;

// Service-log lines of the usual shape: number, time stamp, code, text,
// tabs and runs of blanks between the fields.
const std::string& service_log() {
    // The log is built once, on the first call, and the same text then serves every benchmark in
    // this file.
    static const std::string text = [] {
        static const char* const kEvents[] = {"Source unlevelled", "Calibration valid", "Port 2 overload",
                                              "Fan speed nominal", "Reference oscillator locked"};
        std::string log;
        log.reserve(static_cast<std::size_t>(kServiceLogLines) * 72);
        char line[128];
        for (int i = 0; i < kServiceLogLines; ++i) {
            // Example for i = 5: line number 6, day 06, time 05:05:35, code (5*37)&0xFFFF =
            // 0x00B9, event kEvents[0] and channel CH2; the mask keeps the code within the four
            // hex digits of %04X.
            std::snprintf(line, sizeof line, "%6d  03/%02d/2024 %02d:%02d:%02d\tERR %04X   %-28s CH%d\r\n", i + 1,
                          1 + i % 28, i % 24, i % 60, (i * 7) % 60, (i * 37) & 0xFFFF, kEvents[i % 5], 1 + i % 4);
            log += line;
        }
        return log;
    }();
    return text;
}

// The span points into the string's own storage, so it stays valid only as long as the string; the
// static log lives to the end of the program.
std::span<const uint8_t> bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The view is cleared before formatting, so each timed call formats into an empty view instead of
// adding lines to the last one's.
void format_log(quelix::ProgramState& state) {
    state.settings.capture_type = quelix::kCaptureServiceLog;
    state.text_view.clear();
    quelix::format_text_document(text_context(state), bytes(service_log()));
}

void BM_FormatServiceLog(benchmark::State& bench) {
    quelix::HeadlessHost host;
    quelix::ProgramState state(host);
    for (auto _ : bench) {
        format_log(state);
        benchmark::DoNotOptimize(state.text_view.line_count());
    }
    // Reports the line count left by the last iteration.
    bench.counters["lines"] = state.text_view.line_count();
    // Counting the whole input once per iteration lets the report show throughput in bytes per
    // second.
    bench.SetBytesProcessed(static_cast<int64_t>(bench.iterations() * service_log().size()));
}
BENCHMARK(BM_FormatServiceLog)->Unit(benchmark::kMillisecond);

void BM_ExportServiceLogTab(benchmark::State& bench) {
    quelix::HeadlessHost host;
    quelix::ProgramState state(host);
    // Formatting happens once, before the loop, so only the export is timed.
    format_log(state);
    // The process id in the name keeps two running copies from writing to the same file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("quelix-bench-" + std::to_string(::getpid()) + ".tab");
    int32_t length = 0;
    for (auto _ : bench) {
        length = quelix::export_text(text_context(state), &file, quelix::kCopyExcel, quelix::kCaptureServiceLog);
        benchmark::DoNotOptimize(length);
    }
    std::filesystem::remove(file);
    // Only the last iteration's length is reported.
    bench.counters["bytes_out"] = length;
}
BENCHMARK(BM_ExportServiceLogTab)->Unit(benchmark::kMillisecond);

void BM_RepaintWindow(benchmark::State& bench) {
    int argc = 1;
    char name[] = "bench_text";
    char* argv[] = {name, nullptr};
    // With no platform set, Qt's offscreen platform lets the benchmark run without a display; a
    // value already set is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fonts and painting need the application object, so it is created before text_view_font and
    // kept alive for the whole benchmark.
    QGuiApplication app(argc, argv);
    quelix::HeadlessHost host;
    quelix::ProgramState state(host);
    format_log(state);
    const QFont font = quelix::text_view_font();
    const quelix::FixedFontMetrics metrics = quelix::fixed_font_metrics(font);
    state.text_view.attach(nullptr, metrics.character_width, metrics.line_height);
    // The view's size matches the image painted into below.
    state.text_view.on_size(650, 525);
    state.text_view.scroll_vertical(quelix::kScrollThumbTrack, kServiceLogLines / 2);
    QImage image(650, 525, QImage::Format_RGB32);
    for (auto _ : bench) {
        // Each repaint starts from a white image, and the painter is made and destroyed within
        // each iteration, so each iteration times a full paint.
        image.fill(Qt::white);
        QPainter painter(&image);
        quelix::paint_text_view(painter, state.text_view, font);
    }
}
BENCHMARK(BM_RepaintWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
