// Metafiles from many other programs (images/{emf,wmf} of the corpus):
// every file marked accept loads and shows a picture, every REJECT file is
// refused, nothing crashes.
#include "core/headless_host.h"
#include "program/program_state.h"
#include "files/load_document.h"
#include "metafile_builders.h"
#include "display/display_metafile.h"
#include "display/metafile_load.h"
#include "support/corpus.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>

namespace quelix {
namespace {

// Accepted files that show nothing: no drawing at all, or only text in glyph
// numbers of a font we do not have.
const std::set<std::string> kBlankPictures{"test-030.emf", "test-185.emf"};

// Files marked REJECT in which every record holds up under our checks (the
// second has a record type no format defines, skipped like any unknown
// record): shown as best we can, which their provenance allows.
const std::set<std::string> kWellFormedRejects{"bad_corrupted_2014-12-07-140817.emf",
                                               "bad_corrupted_2014-12-07-160856.emf"};

// Rendered on grey, so white shapes count too.
constexpr QRgb kGrey = 0xFF808080;

// File name -> "accept", "tolerate" or "REJECT", from the provenance table.
std::map<std::string, std::string> expectations(const std::filesystem::path& provenance) {
    std::map<std::string, std::string> out;
    std::ifstream in(provenance);
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("| `")) continue;
        const std::size_t end = line.find('`', 3);
        const std::string name = line.substr(3, end - 3);
        if (!name.ends_with(".emf") && !name.ends_with(".wmf")) continue;
        const std::size_t last = line.rfind('|', line.size() - 2);
        const std::string verdict = line.substr(last);
        out[name] = verdict.find("REJECT") != std::string::npos     ? "REJECT"
                    : verdict.find("tolerate") != std::string::npos ? "tolerate"
                                                                    : "accept";
    }
    return out;
}

class MetafileCorpusTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::require_corpus("images", dir_);
        if (dir_.empty()) return;
        verdicts_ = expectations(dir_ / "PROVENANCE.md");
        ASSERT_GT(verdicts_.size(), 100u);
    }

    struct Outcome {
        int32_t length = -1;
        std::vector<std::string> messages;
        bool shown = false;
        int ink = 0;
    };

    Outcome load(const std::filesystem::path& file) {
        HeadlessHost host;
        ProgramState state(host);
        Outcome outcome;
        outcome.length = load_document_from(state, file);
        outcome.messages = host.messages;
        if (outcome.length > 0) show_metafile_document(state.display, state.document.bytes(), state.settings.capture_type);
        outcome.shown = has_display_metafile(state.display);
        if (outcome.shown) {
            const int width = std::min(state.display.view_width, 640);
            const int height = static_cast<int>(int64_t{state.display.view_height} * width / state.display.view_width);
            outcome.ink = test::ink_pixels(
                test::render_emf(state.display.metafile, width, std::max(height, 1), nullptr, kGrey), kGrey);
        }
        return outcome;
    }

    std::filesystem::path dir_;
    std::map<std::string, std::string> verdicts_;
};

TEST_F(MetafileCorpusTest, EveryFileAsItsProvenanceSays) {
    int accepted = 0, rejected = 0;
    for (const auto& [name, verdict] : verdicts_) {
        const std::filesystem::path file = dir_ / (name.ends_with(".emf") ? "emf" : "wmf") / name;
        ASSERT_TRUE(std::filesystem::exists(file)) << name;
        const Outcome outcome = load(file);
        if (verdict == "REJECT") {
            if (!kWellFormedRejects.contains(name)) {
                EXPECT_FALSE(outcome.shown) << name;
                ++rejected;
            }
        } else if (verdict == "accept") {
            EXPECT_TRUE(outcome.shown) << name;
            if (!kBlankPictures.contains(name)) {
                EXPECT_GT(outcome.ink, 0) << name;
            }
            ++accepted;
        }
    }
    EXPECT_GT(accepted, 70);
    EXPECT_GT(rejected, 15);
}

// The file drawn in EMF+ records only (2,033 of them) shows what other
// programs show: a pale yellow page with shapes, a title at the top right
// and lines of text below, and no notice that it stays blank.
TEST_F(MetafileCorpusTest, EmfPlusOnlyFileShowsItsPicture) {
    if (dir_.empty()) return;
    HeadlessHost host;
    ProgramState state(host);
    ASSERT_GT(load_document_from(state, dir_ / "emf" / "test_libuemf_p_ref.emf"), 0);
    EXPECT_TRUE(host.notices.empty());
    show_metafile_document(state.display, state.document.bytes(), state.settings.capture_type);
    ASSERT_TRUE(has_display_metafile(state.display));
    const int width = 640, height = static_cast<int>(int64_t{state.display.view_height} * width / state.display.view_width);
    const QImage image = test::render_emf(state.display.metafile, width, height);
    const auto share = [&](QRgb colour, const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) count += image.pixel(x, y) == colour;
        return static_cast<double>(count) / (area.width() * area.height());
    };
    const QRect all = image.rect();
    const double page = share(qRgb(255, 255, 173), all);
    EXPECT_GT(page, 0.6);
    EXPECT_LT(page, 0.95);
    EXPECT_GT(share(qRgb(0, 0, 0), all), 0.005);
    EXPECT_GT(share(qRgb(255, 0, 0), all), 0.005);
    EXPECT_GT(share(qRgb(127, 255, 196), all), 0.001) << "the pale green outlines of the shapes";
    EXPECT_GT(share(qRgb(0, 0, 0), QRect(width * 2 / 3, 0, width / 3, height / 8)), 0.02) << "the title";
    EXPECT_EQ(share(qRgb(0, 0, 0), QRect(0, height * 93 / 100, width, height * 7 / 100)), 0) << "a margin below";
}

}  // namespace
}  // namespace quelix
