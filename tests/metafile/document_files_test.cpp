// Graphics documents through real files: plots and pages saved as metafiles
// and images, and loaded back.
#include "program/display_document.h"
#include "core/byte_order.h"
#include "core/headless_host.h"
#include "program/document_bitmap.h"
#include "program/program_state.h"
#include "files/load_document.h"
#include "files/metafile_files.h"
#include "files/save_document.h"
#include "display/bitmap_document.h"
#include "image/bmp_fixture.h"
#include "image/dib.h"
#include "display/display_metafile.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "gfx/emf_records.h"
#include "metafile_builders.h"

#include <gtest/gtest.h>

namespace quelix {
namespace {

using test::read_file;
using test::write_file;

// A plot in HP-GL commands: pen 1 draws a closed triangle, and pen 2 draws one diagonal line.
constexpr std::string_view kPlot = "IN;SP1;PU1000,1000;PD6000,1000,6000,8000,1000,1000;SP2;PU500,500;PD7000,9000;";

// Each test gets its own temporary directory, host and program state. state is declared after host
// because it is built from it, and members are initialised in declaration order.
class DocumentFilesTest : public ::testing::Test {
protected:
    // Sets both the capture type and the document type to the given value before displaying.
    void show(std::vector<uint8_t> bytes, uint16_t type) {
        state.document.assign(std::move(bytes));
        state.settings.capture_type = type;
        state.document_type = type;
        display_document(state);
    }

    void show_plot() { show({kPlot.begin(), kPlot.end()}, kCapturePlot); }

    // A 64 by 48 bitmap whose values cycle through 0, 1 and 2 over 8-pixel squares as (x / 8 + y /
    // 8) % 3; for example, pixel (9, 17) gives (1 + 2) % 3 = 0.
    void show_page() {
        state.pgr_header_text = "MODEL\r\n\r\nBODY LINE\r\n";
        show(test::make_bitmap(64, 48, 4, 3, [](int32_t x, int32_t y) { return static_cast<uint32_t>((x / 8 + y / 8) % 3); }),
             kCapturePrinterGraphics);
    }

    // Displays only after a positive length, so a refused file never reaches display_document.
    int32_t load(const std::filesystem::path& path) {
        const int32_t length = load_document_from(state, path);
        if (length > 0) display_document(state);
        return length;
    }

    test::TempDir dir;
    HeadlessHost host;
    ProgramState state{host};
};

TEST(PlaceableHeaderTest, HeaderBytesAndChecksum) {
    // The page header for 8960 by 12140 is compared byte for byte. The plot's header is checked
    // only at two 16-bit little-endian words, at offsets 14 and 20.
    const std::array<uint8_t, 22> page = make_placeable_header(8960, 12140);
    const std::array<uint8_t, 22> expected{0xD7, 0xCD, 0xC6, 0x9A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                           0x23, 0x6C, 0x2F, 0xAA, 0x04, 0x00, 0x00, 0x00, 0x00, 0xD7, 0x5F};
    EXPECT_EQ(page, expected);
    const std::array<uint8_t, 22> plot = make_placeable_header(7750, 10500);
    EXPECT_EQ(get_le16(plot.data() + 14), 1033);
    EXPECT_EQ(get_le16(plot.data() + 20), 0x645A);
}

TEST_F(DocumentFilesTest, PageSavedAsWmfHasTheHeaderAndLoadsBack) {
    show_page();
    ASSERT_TRUE(has_display_metafile(state.display));
    ASSERT_EQ(save_document_to(state, dir / "page.wmf"), 1);
    const std::vector<uint8_t> file = read_file(dir / "page.wmf");
    // Beyond the 22-byte header the file must hold more than 18 bytes.
    ASSERT_GT(file.size(), 22u + 18u);
    const std::array<uint8_t, 22> header = make_placeable_header(8960, 12140);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin()));

    // Loading back returns the whole file size, and the frame size must come out as the header's
    // values.
    ASSERT_EQ(load(dir / "page.wmf"), static_cast<int32_t>(file.size()));
    EXPECT_EQ(state.settings.capture_type, kDocumentWmf);
    ASSERT_TRUE(has_display_metafile(state.display));
    EXPECT_EQ(state.display.frame_width, 8960);
    EXPECT_EQ(state.display.frame_height, 12140);
    const std::optional<std::vector<uint8_t>> shown = document_to_bitmap(state, true);
    ASSERT_TRUE(shown);
    EXPECT_EQ(parse_dib(*shown).width, 1280);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(DocumentFilesTest, PlotSavedAsEmfReloadsWithTheSamePicture) {
    show_plot();
    const std::optional<std::vector<uint8_t>> before = document_to_bitmap(state, true);
    ASSERT_TRUE(before);
    ASSERT_EQ(save_document_to(state, dir / "plot.EMF"), 1);
    EXPECT_EQ(read_file(dir / "plot.EMF"), state.display.metafile);

    ASSERT_GT(load(dir / "plot.EMF"), 0);
    EXPECT_EQ(state.settings.capture_type, kDocumentEmf);
    // The view keeps the frame's proportions: 1280 × 10500 / 7750 ≈ 1734.2, which becomes 1734.
    // The page's 8960 by 12140 frame gives the same 1734 below.
    EXPECT_EQ(state.display.view_width, 1280);
    EXPECT_EQ(state.display.view_height, 1734);
    EXPECT_EQ(state.display.frame_width, 7750);
    EXPECT_EQ(state.display.frame_height, 10500);
    const std::optional<std::vector<uint8_t>> after = document_to_bitmap(state, true);
    ASSERT_TRUE(after);
    ASSERT_EQ(after->size(), before->size());
    // Counting the differing bytes instead of comparing the vectors keeps a failure message short.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < after->size(); ++i) differing += (*after)[i] != (*before)[i];
    EXPECT_EQ(differing, 0u);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(DocumentFilesTest, GraphicsSavedAsImagesAreTheRenderedDisplay) {
    show_page();
    ASSERT_EQ(save_document_to(state, dir / "page.bmp"), 1);
    const std::vector<uint8_t> bmp = read_file(dir / "page.bmp");
    const DibInfo info = parse_dib(bmp);
    ASSERT_EQ(info.invalid, 0);
    EXPECT_EQ(info.width, 1280);
    EXPECT_EQ(info.height, 1734);

    show_plot();
    ASSERT_EQ(save_document_to(state, dir / "plot.jpeg"), 1);
    const std::vector<uint8_t> jpg = read_file(dir / "plot.jpeg");
    ASSERT_GT(jpg.size(), 2u);
    // A JPEG file begins with the bytes FF D8, and the second byte of a PNG signature is 'P'.
    EXPECT_EQ(jpg[0], 0xFF);
    EXPECT_EQ(jpg[1], 0xD8);
    ASSERT_EQ(save_document_to(state, dir / "plot.png"), 1);
    EXPECT_EQ(read_file(dir / "plot.png")[1], 'P');
    // The plot's own bytes are still the document.
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(state.document.bytes().data()), state.document.bytes().size()),
              kPlot);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(DocumentFilesTest, TextDocumentAsMetafile) {
    // A text document has no display metafile to play into any of these formats.
    show({'A', 'B', '\r', '\n'}, kCaptureTabular);
    // No display metafile: every played format is refused before the file is
    // touched, and a file already there keeps its bytes.
    for (const char* name : {"text.wmf", "text.emf", "text.svg", "text.pdf"}) {
        SCOPED_TRACE(name);
        host.messages.clear();
        // Each refusal returns 0, creates no file and leaves exactly one message, because the
        // messages are cleared for each format.
        EXPECT_EQ(save_document_to(state, dir / name), 0);
        EXPECT_FALSE(std::filesystem::exists(dir / name));
        EXPECT_EQ(host.messages, std::vector<std::string>{"No active metafile to save"});
    }
    write_file(dir / "keep.wmf", {'k', 'e', 'e', 'p'});
    // The same refusal leaves an existing file's bytes untouched.
    EXPECT_EQ(save_document_to(state, dir / "keep.wmf"), 0);
    EXPECT_EQ(read_file(dir / "keep.wmf"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}

// The words of a plot's labels can be found in its SVG and PDF files: text
// without ink over the label's picture, across and down the page; also
// after the plot went through an EMF file.
TEST_F(DocumentFilesTest, LabelWordsAreSearchableInSvgAndPdf) {
    // Labels after LB end at \x03. The literal is split after \x03 because "\x03DI" would
    // otherwise be read as the single hex escape \x03D. DI0,1 turns the second label downward.
    constexpr std::string_view kLabelled = "IN;SP1;PA1000,1000;LBMARKER\x03" "DI0,1;PA6000,2000;LBDOWNWARD\x03";
    show({kLabelled.begin(), kLabelled.end()}, kCapturePlot);
    ASSERT_EQ(save_document_to(state, dir / "plot.emf"), 1);
    // A copy of the saved EMF, loaded on the second pass, so the labels must also survive a round
    // trip through an EMF file.
    test::write_file(dir / "again.emf", read_file(dir / "plot.emf"));
    for (const char* source : {"plot", "again"}) {
        SCOPED_TRACE(source);
        if (std::string_view(source) == "again") {
            ASSERT_GT(load(dir / "again.emf"), 0);
        }
        ASSERT_EQ(save_document_to(state, dir / "out.svg"), 1);
        ASSERT_EQ(save_document_to(state, dir / "out.pdf"), 1);
        const std::vector<uint8_t> svg_bytes = read_file(dir / "out.svg");
        const std::string svg(svg_bytes.begin(), svg_bytes.end());
        for (const char* words : {">MARKER</text>", ">DOWNWARD</text>"}) {
            const std::size_t at = svg.find(words);
            ASSERT_NE(at, std::string::npos) << words;
            // Searches backwards from the label for a zero fill opacity, so the text must be
            // present but without ink. The match may lie on any earlier element.
            EXPECT_NE(svg.rfind("fill-opacity=\"0\"", at), std::string::npos);
        }
        const test::ProcessResult text = test::run_process("pdftotext", {(dir / "out.pdf").string(), "-"});
        // The test needs pdftotext on the path and fails without it.
        ASSERT_EQ(text.exit_code, 0) << "pdftotext (poppler-utils) is needed";
        EXPECT_NE(text.out.find("MARKER"), std::string::npos) << text.out;
        EXPECT_NE(text.out.find("DOWNWARD"), std::string::npos) << text.out;
    }
    EXPECT_TRUE(host.messages.empty());
}

// A file whose drawing is all in EMF+ records that are not drawn loads,
// blank, and says so once; one with EMF+ records drawn, or GDI records
// switched on by GetDC, says nothing.
TEST_F(DocumentFilesTest, EmfPlusFileNotDrawnSaysItStaysBlank) {
    // EMF+ records as words: type and flags, size, data size, data.
    const std::vector<uint32_t> header{0x00014001, 16, 4, 0};  // dual
    // Each record's size matches its word count: 16 bytes for the header's four words, 12 for
    // these three, 36 for fill_rect's nine. The data sizes 4, 0 and 24 are what is left after the
    // 12-byte record head.
    const std::vector<uint32_t> get_dc{0x4004, 12, 0};
    const std::vector<uint32_t> fill_rect{0x8000400A, 36, 24, 0xFF0000FF, 1, 0, 0, 0x41200000, 0x41200000};
    const auto join = [](std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const struct Case {
        const char* name;
        std::vector<uint32_t> plus;  // the EMF+ records
        bool gdi_rectangle;
        bool notice;
    } cases[] = {
        {"header only", header, false, true},
        {"GDI records stand in for EMF+", header, true, true},
        {"GDI records after GetDC", join(header, get_dc), true, false},
        {"EMF+ fill", join(header, fill_rect), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::EmfBuilder emf(100, 100);
        std::vector<uint8_t> records;
        for (const uint32_t word : c.plus) test::put32(records, word);
        // The comment record's data size counts the four-byte identifier word plus the EMF+
        // records.
        emf.add(emf::kComment, {static_cast<uint32_t>(4 + records.size()), 0x2B464D45}, records);
        if (c.gdi_rectangle) emf.add(emf::kRectangle, {10, 10, 90, 90});
        test::write_file(dir / "plus.emf", emf.finish());
        // Only the notices are cleared for each case. A message left by any case therefore fails
        // that case and every later one.
        host.notices.clear();
        EXPECT_GT(load(dir / "plus.emf"), 0);
        EXPECT_TRUE(host.messages.empty()) << host.messages.front();
        if (c.notice)
            EXPECT_EQ(host.notices, std::vector<std::string>{
                                        "The picture is drawn in EMF+ records only, which are not shown: it stays blank"});
        else EXPECT_TRUE(host.notices.empty());
    }
}

TEST_F(DocumentFilesTest, RefusedMetafilesLeaveNoDocument) {
    const struct Case {
        const char* name;
        const char* message;
    } cases[] = {{"a.wmf", "Not a Placeable Meta File"}, {"a.emf", "Not an Enhanced Meta File"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.messages.clear();
        // 100 bytes of 0x11 are refused as either file kind, so each load returns -1 and leaves no
        // document present.
        test::write_file(dir / c.name, std::vector<uint8_t>(100, 0x11));
        EXPECT_EQ(load(dir / c.name), -1);
        EXPECT_FALSE(state.document.present());
        EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
    }
}

}  // namespace
}  // namespace quelix
