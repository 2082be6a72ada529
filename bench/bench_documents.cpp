// Graphics documents rendered to bitmaps and saved: a plot and a
// printer-graphics page (1280 x 1734 with the colour reduction), and that
// page saved as PNG and as JPG.
#include "program/display_document.h"
#include "core/headless_host.h"
#include "program/program_state.h"
#include "files/save_document.h"
#include "display/display_bitmap.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace quelix {
namespace {

// An analyser's plot: graticule, annotation and two traces of 1601 points.
std::string analyser_plot() {
    // Scales the plot to 0..1000 user units on both axes and selects pen 1 for the graticule.
    std::string text = "IN;DF;SC0,1000,0,1000;SP1;";
    for (int i = 0; i <= 10; ++i) {
        text += "PU" + std::to_string(i * 100) + ",0;PD" + std::to_string(i * 100) + ",1000;";
        text += "PU0," + std::to_string(i * 100) + ";PD1000," + std::to_string(i * 100) + ";";
    }
    // Each label ends with ETX, the default label terminator after DF; the second label sits just
    // below the grid at y = -30.
    text += "PU0,1020;LBCH1 S21 log MAG 10 dB/ REF 0 dB\x03PU0,-30;LBSTART 0.050 GHz      STOP 20.050 GHz\x03";
    for (int t = 0; t < 2; ++t) {
        // The two traces use pens 2 and 3.
        text += "SP" + std::to_string(t + 2) + ";PU0,500;PD";
        for (int p = 0; p < 1601; ++p) {
            // A damped sine around y = 500 with amplitude 300; for example, p = 0 and t = 0 give y
            // = 500.
            const int y = 500 + static_cast<int>(300 * std::sin(p * 0.02 + t) * std::exp(-p / 2000.0));
            // x = p*1000/1600 maps points 0..1600 onto 0..1000 (p = 800 gives 500); the last pair
            // ends the PD command with ';' instead of ','.
            text += std::to_string(p * 1000 / 1600) + "," + std::to_string(y) + (p < 1600 ? "," : ";");
        }
    }
    return text;
}

// A 640 x 480 screen of 16 colours: bands, a grid and a trace.
std::vector<uint8_t> screen_bitmap() {
    constexpr int32_t w = 640, h = 480;
    const uint32_t rows = w / 2;
    // At 4 bits per pixel, 640 pixels make 320 bytes per row, already a multiple of four, so rows
    // need no padding; 14 + 40 + 64 = 118 is the pixel offset used below.
    std::vector<uint8_t> image(14 + 40 + 64 + rows * h, 0);
    uint8_t* p = image.data();
    const auto put32 = [](uint8_t* at, uint32_t v) {
        for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
    };
    p[0] = 'B';
    p[1] = 'M';
    put32(p + 2, static_cast<uint32_t>(image.size()));
    put32(p + 10, 14 + 40 + 64);
    put32(p + 14, 40);
    // The height is positive, so rows are stored bottom-up; compression stays at zero.
    put32(p + 18, w);
    put32(p + 22, h);
    p[26] = 1;
    p[28] = 4;
    for (uint32_t c = 0; c < 16; ++c) put32(p + 54 + 4 * c, (c * 0x0F0F0F) ^ (c & 1 ? 0xFF0000 : 0x0000FF));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Grid lines in colour 7 every 64 columns and 48 rows; elsewhere y/120 gives bands 0
            // to 3.
            uint32_t colour = (x % 64 == 0 || y % 48 == 0) ? 7 : static_cast<uint32_t>(y / 120);
            if (std::abs(y - 240 - static_cast<int>(150 * std::sin(x * 0.03))) < 2) colour = 12;
            uint8_t& byte = image[118 + static_cast<std::size_t>(y) * rows + static_cast<std::size_t>(x / 2)];
            // Even pixels take the high nibble and odd pixels the low one; the buffer starts
            // zeroed, so OR-ing is enough.
            byte |= static_cast<uint8_t>(x % 2 == 0 ? colour << 4 : colour);
        }
    return image;
}

std::string page_header() {
    std::string text = "HP 8753E NETWORK ANALYZER\r\n\r\n";
    for (int i = 0; i < 12; ++i) text += "CH1 S21  LOG MAG  10 dB/  REF 0 dB   START 0.050 GHz  STOP 20.050 GHz\r\n";
    return text;
}

// A document shown as the display dispatch shows it; stays where it is made
// (the state refers to the host beside it).
struct Document {
    // host is declared before state, so it is constructed first, as state holds a reference to it.
    HeadlessHost host;
    ProgramState state{host};

    // The document and type are set before display_document runs, because that call reads them
    // from the state.
    Document(uint16_t type, std::vector<uint8_t> bytes, std::string header = {}) {
        state.pgr_header_text = std::move(header);
        state.document.assign(std::move(bytes));
        state.settings.capture_type = type;
        state.document_type = type;
        display_document(state);
    }
};

std::vector<uint8_t> plot_bytes() {
    const std::string text = analyser_plot();
    return {text.begin(), text.end()};
}

void render(benchmark::State& bench, const Document& doc) {
    std::size_t bytes = 0;
    for (auto _ : bench) {
        const std::optional<PackedBitmap> packed = render_display_bitmap(doc.state.display);
        if (!packed) bench.SkipWithError("not rendered");
        bytes = packed ? packed->bytes.size() : 0;
    }
    bench.counters["bitmap_bytes"] = static_cast<double>(bytes);
}

// The temporary Document lives until the end of the full expression, so it outlasts render.
void BM_RenderPlotBitmap(benchmark::State& bench) { render(bench, Document(kCapturePlot, plot_bytes())); }
BENCHMARK(BM_RenderPlotBitmap)->Unit(benchmark::kMillisecond);

void BM_RenderPageBitmap(benchmark::State& bench) {
    render(bench, Document(kCapturePrinterGraphics, screen_bitmap(), page_header()));
}
BENCHMARK(BM_RenderPageBitmap)->Unit(benchmark::kMillisecond);

// Save as the whole command does it: render, encode, write the file.
void save_page(benchmark::State& bench, const char* extension) {
    Document page(kCapturePrinterGraphics, screen_bitmap(), page_header());
    // The process id in the name keeps concurrent runs from writing the same file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("quelix-bench-" + std::to_string(::getpid()) + extension);
    for (auto _ : bench) {
        if (save_document_to(page.state, file) != 1) bench.SkipWithError("not saved");
    }
    // Reports the size of the last file written, then deletes it.
    bench.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove(file);
}

void BM_SavePageAsPng(benchmark::State& bench) { save_page(bench, ".png"); }
BENCHMARK(BM_SavePageAsPng)->Unit(benchmark::kMillisecond);

void BM_SavePageAsJpg(benchmark::State& bench) { save_page(bench, ".jpg"); }
BENCHMARK(BM_SavePageAsJpg)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quelix
