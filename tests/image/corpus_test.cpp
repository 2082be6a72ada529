// The real-world images of the shared corpus, loaded the way the loader
// does (the extension picks the reader): "accept" files load and, saved as
// PNG, show what Pillow shows; "tolerate" files load or are refused cleanly;
// "REJECT" files are refused.
#include "image/bmp_reader.h"
#include "image/dib.h"
#include "image/jpeg_codec.h"
#include "image/png_codec.h"
#include "pil_decoder.h"
#include "support/corpus.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace quelix {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

enum class Expect { accept, tolerate, reject };

struct CorpusFile {
    fs::path path;
    Expect expect;
};

// File rows of the three image sections of PROVENANCE.md.
std::vector<CorpusFile> corpus_files(const fs::path& images) {
    std::ifstream in(images / "PROVENANCE.md");
    const std::map<std::string, std::string> sections = {{"## BMP", "bmp"}, {"## PNG", "png"}, {"## JPEG", "jpeg"}};
    std::vector<CorpusFile> files;
    std::string folder;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            folder.clear();
            for (const auto& [prefix, name] : sections)
                if (line.rfind(prefix, 0) == 0) folder = name;
            continue;
        }
        // | `name` | ... | expectation |
        if (folder.empty() || line.rfind("| `", 0) != 0) continue;
        const std::size_t name_end = line.find('`', 3);
        const std::size_t last_bar = line.find_last_of('|');
        const std::size_t expect_start = line.find_last_of('|', last_bar - 1);
        if (name_end == std::string::npos || expect_start == std::string::npos) continue;
        const std::string name = line.substr(3, name_end - 3);
        const std::string expect = line.substr(expect_start, last_bar - expect_start);
        const Expect e = expect.find("REJECT") != std::string::npos     ? Expect::reject
                         : expect.find("tolerate") != std::string::npos ? Expect::tolerate
                                                                        : Expect::accept;
        files.push_back({images / folder / name, e});
    }
    return files;
}

std::string extension_letters(const fs::path& path) {
    std::string ext = path.extension().string();
    std::string letters;
    for (std::size_t i = 1; i < ext.size() && letters.size() < 2; ++i)
        letters += static_cast<char>(std::toupper(static_cast<unsigned char>(ext[i])));
    return letters;
}

// What the loader makes of the file: PNG and JPG by their readers, anything
// else as a bitmap. Empty when refused.
std::optional<Bytes> load_like_the_loader(const fs::path& path) {
    Bytes bytes = test::read_file(path);
    const std::string kind = extension_letters(path);
    if (kind == "PN") return png_to_bmp(bytes) == 0 ? std::optional<Bytes>(bytes) : std::nullopt;
    if (kind == "JP") return jpeg_to_bmp(bytes) == 0 ? std::optional<Bytes>(bytes) : std::nullopt;
    return prepare_loaded_bitmap(bytes);
}

// How the independent decoder is to read the original: PNG files as our
// reader shows them (alpha over grey), RLE4 bitmaps through ImageMagick,
// which reads odd runs as published (Pillow does not), the rest by Pillow.
std::string reference_reader(const fs::path& path) {
    if (path.parent_path().filename() == "png") return "png";
    const Bytes bytes = test::read_file(path);
    const DibInfo info = parse_dib(bytes);
    return info.invalid == 0 && info.compression == kBiRle4 ? "magick" : "plain";
}

class ImageCorpus : public ::testing::Test {
protected:
    void SetUp() override {
        fs::path images;
        test::require_corpus("images", images);
        if (images.empty()) return;
        files_ = corpus_files(images);
        ASSERT_GT(files_.size(), 500u);
    }
    std::vector<CorpusFile> files_;
};

TEST_F(ImageCorpus, EveryFileLoadsOrIsRefusedAsItsMarkSays) {
    test::TempDir dir;
    std::vector<std::string> pairs = {"compare"};
    int index = 0;
    for (const CorpusFile& f : files_) {
        SCOPED_TRACE(f.path.string());
        const std::optional<Bytes> loaded = load_like_the_loader(f.path);
        // A bitmap under a JPEG name is read as JPEG, and refused.
        const bool misnamed = f.path.parent_path().filename() == "bmp" && extension_letters(f.path) == "JP";
        if (f.expect == Expect::reject || misnamed) {
            EXPECT_FALSE(loaded.has_value()) << "should be refused";
            continue;
        }
        if (!loaded) {
            EXPECT_EQ(f.expect, Expect::tolerate) << "should load";
            continue;
        }
        const DibInfo info = parse_dib(*loaded);
        EXPECT_TRUE(info.canonical() && info.compression == kBiRgb) << "loaded as a plain bitmap";
        // Saving a photograph as PNG is slow; JPEG files are
        // compared as the bitmap they load as, which Pillow reads too.
        const bool photo = extension_letters(f.path) == "JP";
        Bytes saved_bytes = *loaded;
        if (!photo && bmp_to_png(saved_bytes, saved_bytes) != 0) {
            ADD_FAILURE() << "saving as PNG failed";
            continue;
        }
        if (f.expect != Expect::accept) continue;
        const fs::path saved = dir / (std::to_string(index++) + (photo ? ".bmp" : ".png"));
        test::write_file(saved, saved_bytes);
        pairs.insert(pairs.end(), {reference_reader(f.path), f.path.string(), saved.string()});
    }
    const std::optional<std::string> python = test::pil_python();
    if (!python) GTEST_SKIP() << "Pillow absent: pictures not compared";
    int compared = 0;
    const std::vector<std::string> lines = test::run_pil(*python, pairs);
    for (const std::string& line : lines) {
        EXPECT_EQ(line.rfind("DIFF", 0), std::string::npos) << line;
        if (line.rfind("OK", 0) == 0) ++compared;
    }
    EXPECT_GT(compared, 250);
}

}  // namespace
}  // namespace quelix
