/*
 * Tests how a loaded file's kind is chosen. load_type_by_content looks only at the bytes,
 * loaded_file_type lets an extension that names a kind win over them, and load_document_from must
 * take each corpus plot as a plot whether or not its file name says so. The two builders make the
 * shortest starts that the content check takes as EMF or WMF.
 */
#include "files/content_type.h"

#include "core/byte_order.h"
#include "core/headless_host.h"
#include "core/settings.h"
#include "files/load_document.h"
#include "files/save_codes.h"
#include "program/program_state.h"
#include "support/corpus.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quelix {
namespace {

std::vector<uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// 88 zero bytes, except 1 in the first little-endian 32-bit word and a fixed 32-bit value at byte
// 40; the case table expects just this much to be taken as EMF.
std::vector<uint8_t> emf_start() {
    std::vector<uint8_t> bytes(88, 0);
    put_le32(bytes.data(), 1);
    put_le32(bytes.data() + 40, 0x464D4520);
    return bytes;
}

// Placeable form: 40 bytes led by one fixed little-endian 32-bit value. Standard form: 18 bytes
// whose first three 16-bit words are 1, 9 and 0x0300. Both must give kDocumentWmf.
std::vector<uint8_t> wmf_start(bool placeable) {
    std::vector<uint8_t> bytes(placeable ? 40 : 18, 0);
    if (placeable) {
        put_le32(bytes.data(), 0x9AC6CDD7);
        return bytes;
    }
    put_le16(bytes.data(), 1);
    put_le16(bytes.data() + 2, 9);
    put_le16(bytes.data() + 4, 0x0300);
    return bytes;
}

// A plot needs a known two-letter instruction at the start, possibly after semicolons, line ends
// or end-of-text bytes, and then an end, separator, space or parameter. Prose, a longer upper-case
// word, an unknown pair, a lone letter or binary bytes after a pair give no type, and a signature
// cut short is not matched.
TEST(ContentTypeTest, SignaturesAndPlotInstructionsAtTheStart) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::optional<uint16_t> type;
    } const cases[] = {
        {"png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0}, kLoadPng},
        {"jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 0}, kLoadJpg},
        {"bmp", bytes_of("BM\x36\x01"), kCaptureBitmap},
        {"emf", emf_start(), kDocumentEmf},
        {"placeable wmf", wmf_start(true), kDocumentWmf},
        {"standard wmf", wmf_start(false), kDocumentWmf},
        {"plot", bytes_of("IN;SP1;PU0,0;"), kCapturePlot},
        {"plot after separators", bytes_of(";DF;DF;RO;PU;"), kCapturePlot},
        {"plot after end of text", bytes_of("SC0,5750;\r\n\x03;;;DF;"), kCapturePlot},
        {"leading end of text", bytes_of("\x03\r\nIN;"), kCapturePlot},
        {"comment first", bytes_of("CO \"X-Y plotter\";IN;"), kCapturePlot},
        {"parameters right after", bytes_of("SP1PU0,0"), kCapturePlot},
        {"instruction alone", bytes_of("IN"), kCapturePlot},
        {"prose", bytes_of("In the plot"), std::nullopt},
        {"upper-case word", bytes_of("PUZZLE"), std::nullopt},
        {"unknown pair", bytes_of("OK 1"), std::nullopt},
        {"one letter", bytes_of(";;P"), std::nullopt},
        {"binary after a pair", {'P', 'A', 0, 1}, std::nullopt},
        {"short png", {0x89, 'P', 'N'}, std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(load_type_by_content(c.bytes), c.type) << c.what;
}

// The extension wins where it names a kind: .dat gives tabular for plot bytes, .bmp gives bitmap
// for PNG bytes, .hpgl gives plot for PNG bytes. Under .001 and .out the content decides, an
// unknown .xyz with unrecognised bytes falls back to bitmap, and no extension gives no type.
TEST(ContentTypeTest, ExtensionDecidesWhereItNamesAKind) {
    const std::vector<uint8_t> plot = bytes_of("IN;PU;");
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_EQ(loaded_file_type("trace.dat", plot), kCaptureTabular);
    EXPECT_EQ(loaded_file_type("shot.bmp", png), kCaptureBitmap);
    EXPECT_EQ(loaded_file_type("plot.hpgl", png), kCapturePlot);
    EXPECT_EQ(loaded_file_type("scope.001", plot), kCapturePlot);
    EXPECT_EQ(loaded_file_type("shot.out", png), kLoadPng);
    EXPECT_EQ(loaded_file_type("noise.xyz", bytes_of("hello")), kCaptureBitmap);
    EXPECT_EQ(loaded_file_type("noext", plot), std::nullopt);
}

// The plots of other instruments and programs, under their own names and
// under a name whose extension says nothing, load as plots.
TEST(ContentTypeTest, CorpusPlotsLoadAsPlots) {
    std::filesystem::path dir;
    test::require_corpus("hpgl", dir);
    if (dir.empty()) return;
    test::TempDir temp;
    int plots = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // The corpus notes file is not a plot.
        if (entry.path().filename() == "PROVENANCE.md") continue;
        // The copy under .001, an extension that names no kind, makes the content alone decide.
        const std::filesystem::path renamed = temp.path() / (entry.path().stem().string() + ".001");
        std::filesystem::copy_file(entry.path(), renamed);
        for (const std::filesystem::path& file : {entry.path(), renamed}) {
            SCOPED_TRACE(file.filename().string());
            // A fresh host and state per file keep one load's messages and settings out of the
            // next.
            HeadlessHost host;
            ProgramState state(host);
            EXPECT_GT(load_document_from(state, file), 0);
            EXPECT_EQ(state.settings.capture_type, kCapturePlot);
            EXPECT_TRUE(host.messages.empty());
        }
        ++plots;
    }
    EXPECT_GT(plots, 0);
}

}  // namespace
}  // namespace quelix
