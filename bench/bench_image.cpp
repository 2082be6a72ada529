// Bitmap toolkit and codecs on a 1280 x 1734 8-bit analyser screen, and
// ImageMagick's `convert` doing the same conversions for comparison (its
// figures include starting the process and the file reads and writes).
#include "gfx/emf_recorder.h"
#include "image/dib.h"
#include "image/dib_depth.h"
#include "display/display_bitmap.h"
#include "image/jpeg_codec.h"
#include "image/png_codec.h"
#include "image/rle.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Passed to posix_spawnp so convert inherits this process's environment.
extern char** environ;

namespace {

using quelix::DibInfo;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 1734;

// Background, grid, four traces, marker text: 8 colours in a 256-entry
// table, as the analyser sends its screen.
Bytes screen() {
    Bytes image = quelix::make_bmp_image({kWidth, kHeight, 8, 256, 0, 0});
    const DibInfo info = quelix::parse_dib(image);
    // Palette entries are blue, green, red, reserved; the products wrap modulo 256, and only
    // indices 0 to 6 are drawn.
    for (int i = 0; i < 256; ++i) {
        uint8_t* e = image.data() + info.palette + 4 * i;
        e[0] = static_cast<uint8_t>(i * 3);
        e[1] = static_cast<uint8_t>(i * 5);
        e[2] = static_cast<uint8_t>(255 - i);
    }
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* row = image.data() + info.bits + static_cast<std::size_t>(y) * info.stride;
        for (int32_t x = 0; x < kWidth; ++x) {
            uint8_t v = 0;
            // Grid every 128 columns and every 173 rows, in colour 1.
            if (x % 128 == 0 || y % 173 == 0) v = 1;
            for (int t = 0; t < 4; ++t) {
                // Each trace row lies 0 to 119 rows above its base; for example, x = 100 and t = 0
                // give 300 + 120*43/257 = 320, so rows 320 and 321 take colour 2.
                const int32_t trace = 300 + t * 300 + static_cast<int32_t>(120 * ((x * (t + 3)) % 257) / 257);
                if (y >= trace && y < trace + 2) v = static_cast<uint8_t>(2 + t);
            }
            // A scattered pattern below row 1600, broken into 80-pixel runs out of every 96
            // columns.
            if (y > 1600 && ((x * 7 + y * 3) % 11 < 4) && x % 96 < 80) v = 6;  // marker text
            row[x] = v;
        }
    }
    return image;
}

const Bytes& screen_8bit() {
    // Built once and shared by all benchmarks; the function-local static is initialised on first
    // use.
    static const Bytes image = screen();
    return image;
}

const Bytes& screen_4bit() {
    // The 4-bit image is reduced once from a copy of the 8-bit one, leaving the 8-bit image
    // intact.
    static const Bytes image = [] {
        Bytes b = screen_8bit();
        DibInfo info = quelix::parse_dib(b);
        quelix::reduce_to_4bit(b, info);
        return b;
    }();
    return image;
}

void BM_ReduceTo4Bit(benchmark::State& state) {
    for (auto _ : state) {
        // The copy and the parse run untimed, so only reduce_to_4bit is measured.
        state.PauseTiming();
        Bytes image = screen_8bit();
        DibInfo info = quelix::parse_dib(image);
        state.ResumeTiming();
        benchmark::DoNotOptimize(quelix::reduce_to_4bit(image, info));
    }
}
BENCHMARK(BM_ReduceTo4Bit)->Unit(benchmark::kMillisecond);

void BM_RleCompress(benchmark::State& state) {
    // An argument of 8 picks the 8-bit image; any other value picks the 4-bit one.
    const Bytes& image = state.range(0) == 8 ? screen_8bit() : screen_4bit();
    for (auto _ : state) {
        DibInfo info = quelix::parse_dib(image);
        benchmark::DoNotOptimize(quelix::rle_compress(image, info));
    }
}
BENCHMARK(BM_RleCompress)->Arg(8)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_RleExpand(benchmark::State& state) {
    const Bytes& plain = state.range(0) == 8 ? screen_8bit() : screen_4bit();
    DibInfo info = quelix::parse_dib(plain);
    // Compressed once, outside the loop; the loop times only the expansion, on a fresh copy each
    // pass.
    const Bytes packed = *quelix::rle_compress(plain, info);
    for (auto _ : state) {
        Bytes image = packed;
        DibInfo packed_info = quelix::parse_dib(image);
        benchmark::DoNotOptimize(quelix::rle_expand(image, packed_info));
    }
}
BENCHMARK(BM_RleExpand)->Arg(8)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_BmpToPng(benchmark::State& state) {
    for (auto _ : state) {
        Bytes image = screen_8bit();
        // The same vector is both source and destination, so each pass starts from a new copy of
        // the bitmap.
        benchmark::DoNotOptimize(quelix::bmp_to_png(image, image));
    }
}
BENCHMARK(BM_BmpToPng)->Unit(benchmark::kMillisecond);

void BM_PngToBmp(benchmark::State& state) {
    Bytes png = screen_8bit();
    // After this call, png holds the PNG bytes that each pass decodes from a copy.
    quelix::bmp_to_png(png, png);
    for (auto _ : state) {
        Bytes bytes = png;
        benchmark::DoNotOptimize(quelix::png_to_bmp(bytes));
    }
}
BENCHMARK(BM_PngToBmp)->Unit(benchmark::kMillisecond);

void BM_BmpToJpeg(benchmark::State& state) {
    for (auto _ : state) {
        Bytes image = screen_8bit();
        benchmark::DoNotOptimize(quelix::bmp_to_jpeg(image, 75));
    }
}
BENCHMARK(BM_BmpToJpeg)->Unit(benchmark::kMillisecond);

void BM_JpegToBmp(benchmark::State& state) {
    Bytes jpeg = screen_8bit();
    // Encodes at quality 75 in place; the loop decodes copies of the result.
    quelix::bmp_to_jpeg(jpeg, 75);
    for (auto _ : state) {
        Bytes bytes = jpeg;
        benchmark::DoNotOptimize(quelix::jpeg_to_bmp(bytes));
    }
}
BENCHMARK(BM_JpegToBmp)->Unit(benchmark::kMillisecond);

// A plot page: frame, grid, four traces of 400 points and pen-2 text
// strokes, as the HPGL interpreter records them.
quelix::DisplayView plot_display() {
    using namespace quelix;
    // The frame is 7750 by 10500 logical units, matching frame_width and frame_height below.
    EmfRecorder rec(7750, 10500);
    const ObjectId grid = rec.create_pen(PenStyle::solid, 1, {0, 0, 0});
    rec.select_object(grid);
    // 11 vertical lines from 500 to 7250 in steps of 675, then 11 horizontal lines from 1500 to
    // 9000 in steps of 750.
    for (int32_t x = 500; x <= 7250; x += 675) {
        rec.move_to({x, 1500});
        rec.line_to({x, 9000});
    }
    for (int32_t y = 1500; y <= 9000; y += 750) {
        rec.move_to({500, y});
        rec.line_to({7250, y});
    }
    const Colour pens[] = {{255, 0, 0}, {0, 128, 0}, {0, 0, 255}, {200, 0, 200}};
    for (int t = 0; t < 4; ++t) {
        rec.select_object(rec.create_pen(PenStyle::solid, 1, pens[t]));
        rec.move_to({500, 3000 + 1200 * t});
        // 400 segments at 17 units each, ending at x = 7300; the y offset cycles within 0 to 899
        // above each trace's base.
        for (int i = 1; i <= 400; ++i) rec.line_to({500 + i * 17, 3000 + 1200 * t + (i * 37 * (t + 1)) % 900});
    }
    // 600 short strokes in 8 rows of 80; the last row starts at y = 10350 and reaches 10450, still
    // inside the frame.
    for (int c = 0; c < 600; ++c) {
        const int32_t x = 500 + (c % 80) * 84;
        const int32_t y = 9300 + (c / 80) * 150;
        rec.move_to({x, y});
        rec.line_to({x + 60, y + 100});
    }
    DisplayView view;
    view.metafile = rec.finish();
    view.frame_width = 7750;
    view.frame_height = 10500;
    // The view is the same size as the screen bitmap, so both rasters are compared at equal size.
    view.view_width = 1280;
    view.view_height = 1734;
    return view;
}

void BM_RenderDisplayBitmap(benchmark::State& state) {
    const quelix::DisplayView view = plot_display();
    for (auto _ : state) benchmark::DoNotOptimize(quelix::render_display_bitmap(view));
}
BENCHMARK(BM_RenderDisplayBitmap)->Unit(benchmark::kMillisecond);

// ImageMagick on the same image, read from and written to files.
struct MagickFiles {
    std::filesystem::path dir;
    MagickFiles() {
        // mkdtemp replaces the XXXXXX in place, which is why the pattern is a writable
        // std::string.
        std::string pattern = (std::filesystem::temp_directory_path() / "quelix-bench-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        write("screen.bmp", screen_8bit());
        Bytes png = screen_8bit();
        quelix::bmp_to_png(png, png);
        write("screen.png", png);
        Bytes jpeg = screen_8bit();
        quelix::bmp_to_jpeg(jpeg, 75);
        write("screen.jpg", jpeg);
        Bytes rle = screen_8bit();
        DibInfo info = quelix::parse_dib(rle);
        write("screen-rle.bmp", *quelix::rle_compress(rle, info));
    }
    // Removes the folder and every file written into it when the benchmark ends.
    ~MagickFiles() { std::filesystem::remove_all(dir); }
    void write(const std::string& name, const Bytes& bytes) const {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

bool run_convert(std::vector<std::string> args) {
    // convert becomes argv[0], and the list ends with the null pointer that posix_spawnp requires.
    args.insert(args.begin(), "convert");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "convert", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    // Counts as success only on a normal exit with status 0; a failed spawn already returned
    // false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Magick(benchmark::State& state, std::vector<std::string> args) {
    const MagickFiles files;
    // '@' stands for the folder of the files.
    for (std::string& a : args)
        if (const std::size_t at = a.find('@'); at != std::string::npos) a.replace(at, 1, files.dir.string() + "/");
    for (auto _ : state)
        if (!run_convert(args)) state.SkipWithError("convert failed or is not installed");
}
// The BMP3: prefix makes ImageMagick write a version 3 BMP, the same layout as the toolkit's
// output.
BENCHMARK_CAPTURE(BM_Magick, reduce_to_4bit, {"@screen.bmp", "-colors", "16", "BMP3:@out.bmp"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Magick, rle_compress, {"@screen.bmp", "-compress", "RLE", "BMP3:@out.bmp"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Magick, rle_expand, {"@screen-rle.bmp", "-compress", "None", "BMP3:@out.bmp"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Magick, bmp_to_png, {"@screen.bmp", "-quality", "95", "@out.png"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Magick, png_to_bmp, {"@screen.png", "BMP3:@out.bmp"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Magick, bmp_to_jpeg, {"@screen.bmp", "-quality", "75", "@out.jpg"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Magick, jpeg_to_bmp, {"@screen.jpg", "BMP3:@out.bmp"})->Unit(benchmark::kMillisecond)->UseRealTime();
// Writing to null: measures process start and the read alone, a baseline for the other convert
// runs.
BENCHMARK_CAPTURE(BM_Magick, start_only, {"@screen.bmp", "null:"})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
