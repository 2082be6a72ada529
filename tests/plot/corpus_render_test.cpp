// Every real plot in the shared corpus renders: something is drawn, nothing
// but the described messages is shown, and the picture is written as a PNG
// for a look.
#include "core/headless_host.h"
#include "program/program_state.h"
#include "display/display_metafile.h"
#include "plot_fixture.h"
#include "support/corpus.h"
#include "support/temp_dir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace quelix {
namespace {

TEST(CorpusRender, EveryPlotDrawsWithoutMessages) {
    std::filesystem::path dir;
    test::require_corpus("hpgl", dir);
    if (dir.empty()) return;
    // QUELIX_KEEP_RENDERS names a folder to keep the pictures in.
    test::TempDir temp;
    const char* keep = std::getenv("QUELIX_KEEP_RENDERS");
    const std::filesystem::path out = keep != nullptr ? std::filesystem::path(keep) : temp.path();
    int plots = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name == "PROVENANCE.md") continue;
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = test::read_file(entry.path());
        HeadlessHost host;
        ProgramState state(host);
        ASSERT_EQ(render_plot(display_context(state), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), {}),
                  0);
        EXPECT_TRUE(host.messages.empty());
        const QImage image = test::render_display(state.display, kPageViewWidth, kPageViewHeight);
        int dark = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2) dark += qGray(image.pixel(x, y)) < 200;
        EXPECT_GT(dark, 500);
        EXPECT_TRUE(image.save(QString::fromStdString((out / (name + ".png")).string())));
        ++plots;
    }
    EXPECT_GT(plots, 0);
}

}  // namespace
}  // namespace quelix
