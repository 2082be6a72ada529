/*
 * Checks the file-dialog filter tables and the extension tables behind saving, downloading and
 * loading. The download list's order and extensions, the vector formats at the end of the graphics
 * save lists, the save and load wording, the prefix comparison of extension_matches and the
 * helpers that take a command-line name apart are each pinned down here.
 */
#include "core/file_names.h"
#include "files/filter_lists.h"
#include "files/save_codes.h"

#include <gtest/gtest.h>

namespace quelix {
namespace {

TEST(FilterListTest, DownloadListHasEveryTypeAndItsExtensions) {
    const FilterList list = load_filter_list(kFilterDownload);
    // Fourteen filters; a filter's position is the index the dialog reports, so the order matters
    // as well as the count.
    ASSERT_EQ(list.filters.size(), 14u);
    EXPECT_EQ(list.filters[0].description, "Bitmaps (BMP)");
    EXPECT_EQ(list.filters[0].pattern, "*.bmp");
    EXPECT_EQ(list.filters[1].description, "PNG Graphic (PNG)");
    EXPECT_EQ(list.filters[11].description, "Tab Delimited (TAB)");
    EXPECT_EQ(list.filters[12].description, "SVG Drawings (SVG)");
    EXPECT_EQ(list.filters[13].description, "PDF Documents (PDF)");
    // One extension for each filter, in filter order.
    const std::vector<std::string> extensions{"bmp", "png", "jpg", "hgl", "pgr", "emf", "wmf",
                                              "dat", "s2p", "log", "txt", "tab", "svg", "pdf"};
    EXPECT_EQ(list.extensions, extensions);
}

TEST(FilterListTest, GraphicsSaveListsEndWithTheVectorFiles) {
    // After the long-standing types, so their filter indexes stay.
    for (const int number : {kFilterSaveGraphics, kFilterSavePlot, kFilterSavePrinterGraphics}) {
        SCOPED_TRACE(number);
        const std::vector<std::string> extensions = load_filter_list(number).extensions;
        // At least seven entries keep the slice of the last three in range and leave older types
        // before them.
        ASSERT_GE(extensions.size(), 7u);
        EXPECT_EQ(std::vector<std::string>(extensions.end() - 3, extensions.end()),
                  (std::vector<std::string>{"wmf", "svg", "pdf"}));
    }
    // Tabular, S2p, service-log and load lists must never offer svg or pdf.
    for (const int number : {kFilterSaveTabular, kFilterSaveS2p, kFilterSaveServiceLog, kFilterLoad}) {
        SCOPED_TRACE(number);
        for (const std::string& e : load_filter_list(number).extensions) EXPECT_TRUE(e != "svg" && e != "pdf");
    }
}

TEST(FilterListTest, SaveListsDifferFromLoadInTheirPngWording) {
    EXPECT_EQ(load_filter_list(kFilterSaveGraphics).filters[1].description, "PNG Graphic Files (PNG)");
    EXPECT_EQ(load_filter_list(kFilterLoad).filters[1].description, "PNG Graphic (PNG)");
    EXPECT_EQ(load_filter_list(kFilterSaveServiceLog).extensions, (std::vector<std::string>{"log", "txt"}));
    EXPECT_EQ(load_filter_list(kFilterLogo).filters.size(), 1u);
    // A number that names no list gives an empty list.
    EXPECT_TRUE(load_filter_list(4).filters.empty());
}

// Only the first n - 1 characters are compared, case ignored. With n 3, "jpeg" against "JPG"
// compares "jp" and matches, "bmx" matches "BMP", and "b" or "" are too short. With n 6, "##OPGx"
// matches "##OPGR" on "##OPG". With n 40 the limit of 15 leaves the differing sixteenth character
// unseen.
TEST(ExtensionMatchesTest, ComparesNMinusOneCharactersIgnoringCase) {
    struct Case {
        const char* text;
        const char* extension;
        int n;
        bool match;
    } const cases[] = {
        {"jpeg", "JPG", 3, true},   {"bmx", "BMP", 3, true},     {"Bmp", "BMP", 3, true},
        {"b", "BMP", 3, false},     {"", "BMP", 3, false},       {"tab", "TXT", 3, false},
        {"##opgr", "##OPGR", 6, true}, {"##OPGx", "##OPGR", 6, true}, {"##OP", "##OPGR", 6, false},
        {"abcdefghijklmnoX", "abcdefghijklmnoY", 40, true},  // n is limited to 15
    };
    for (const Case& c : cases)
        EXPECT_EQ(extension_matches(c.text, c.extension, c.n), c.match) << c.text << " / " << c.extension;
}

// .dat and .s2p save as raw yet download under their own codes; unknown or longer extensions save
// raw but download as bitmap. No extension gives raw both ways and no load type, and a dot in a
// directory name does not count as one.
TEST(SaveCodeTest, ExtensionTablesOfSaveDownloadAndLoad) {
    struct Case {
        const char* name;
        uint16_t save;
        uint16_t download;
        std::optional<uint16_t> load;
    } const cases[] = {
        {"shot.Bmp", kSaveBmp, kSaveBmp, 20},       {"shot.jpeg", kSaveJpg, kSaveJpg, 29},
        {"shot.png", kSavePng, kSavePng, 27},       {"picture.dat", kSaveRaw, kSaveDat, 25},
        {"trace.s2p", kSaveRaw, kSaveS2p, 26},      {"plot.HGL", kSaveHgl, kSaveHgl, 21},
        {"page.PGR", kSavePgr, kSavePgr, 22},       {"pic.emf", kSaveEmf, kSaveEmf, 24},
        {"pic.wmf", kSaveWmf, kSaveWmf, 23},        {"svc.log", kSaveLog, kSaveLog, 28},
        {"notes.txt", kSaveTxt, kSaveTxt, 28},      {"rows.tab", kSaveTab, kSaveTab, 20},
        {"odd.xyz", kSaveRaw, kSaveBmp, 20},        {"noext", kSaveRaw, kSaveRaw, std::nullopt},
        {"plot.SVG", kSaveSvg, kSaveSvg, 20},       {"plot.pdf", kSavePdf, kSavePdf, 20},
        {"/home/u/.local/noext", kSaveRaw, kSaveRaw, std::nullopt},
        {"/data/a.b/plot.hgl", kSaveHgl, kSaveHgl, 21},
        // Other programs' plot names load as plots, matched whole; saving
        // still goes by the two-letter tables.
        {"plot.plt", kSaveRaw, kSaveBmp, 21},       {"plot.HPGL", kSaveRaw, kSaveBmp, 21},
        {"plot.hpg", kSaveRaw, kSaveBmp, 21},       {"plot.pl", kSaveRaw, kSaveBmp, 20},
        {"plot.hpglx", kSaveRaw, kSaveBmp, 20},
    };
    // Every name goes through all three tables.
    for (const Case& c : cases) {
        EXPECT_EQ(save_code_for(c.name), c.save) << c.name;
        EXPECT_EQ(download_code_for(c.name), c.download) << c.name;
        EXPECT_EQ(load_type_for(c.name), c.load) << c.name;
    }
}

// Unquoting drops surrounding spaces and quotes, and also a lone leading quote. A file in the root
// has directory "/", a bare name has none, and the extension follows the last dot only. An
// overlong name is cut to kFileNameMax.
TEST(FileNamesTest, CommandLineQuotesAndPathParts) {
    EXPECT_EQ(unquote_command_line_name("\"/tmp/my file.bmp\""), "/tmp/my file.bmp");
    EXPECT_EQ(unquote_command_line_name("  \"a b.pgr\"  "), "a b.pgr");
    EXPECT_EQ(unquote_command_line_name("\"/tmp/open.bmp"), "/tmp/open.bmp");
    EXPECT_EQ(unquote_command_line_name("/tmp/plain.bmp"), "/tmp/plain.bmp");
    EXPECT_EQ(directory_of("/tmp/dir/shot.bmp"), "/tmp/dir");
    EXPECT_EQ(directory_of("/shot.bmp"), "/");
    EXPECT_EQ(directory_of("shot.bmp"), std::nullopt);
    EXPECT_EQ(file_title_of("/tmp/dir/shot.bmp"), "shot.bmp");
    EXPECT_EQ(extension_of("/tmp/my.data.bmp"), "bmp");
    EXPECT_EQ(bounded_file_name(std::string(2000, 'a')).size(), kFileNameMax);
}

}  // namespace
}  // namespace quelix
