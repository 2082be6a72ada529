/*
 * Tests saving the shown document, either to a path given directly (save_document_to) or through
 * the host's file dialog (save_document). Each test uses set_document to put a document and
 * capture type into the fixture's state, then saves. It then checks the bytes on disk with
 * read_file, the messages the host collected and which files exist. The target's extension picks
 * the format: BMP bytes written as they are or RLE-coded, PNG and JPEG decoded back to check the
 * width, and PGR with an optional trailer. Refused saves, disk errors and stopped runs must leave
 * the target absent or as it was.
 */
#include "files/save_document.h"

#include "files_fixture.h"
#include "image/bmp_fixture.h"
#include "image/dib.h"
#include "image/jpeg_codec.h"
#include "image/png_codec.h"

#include <sys/stat.h>

#include <climits>
#include <limits>

namespace quelix {
namespace {

using test::read_file;
using test::write_file;

class SaveDocumentTest : public test::FilesTest {};

// Indexes are (x / 8 + y) % 16, so the index steps every 8 columns and every row. For example (39,
// 0) gets 4 and (0, 9) gets 9, and no index above 13 occurs in 40 by 10 pixels.
std::vector<uint8_t> four_bit_bitmap() {
    return test::make_bitmap(40, 10, 4, 16, [](int32_t x, int32_t y) { return static_cast<uint32_t>((x / 8 + y) % 16); });
}

// x / 4 gives indexes 0 to 9, that is ten stripes of four columns each, which is long runs for the
// RLE8 case below.
std::vector<uint8_t> eight_bit_bitmap() {
    return test::make_bitmap(40, 10, 8, 40, [](int32_t x, int32_t) { return static_cast<uint32_t>(x / 4); });
}

// The extension comparison ignores case: "Bmp" and "PNG" pick the same formats as lower case.
TEST_F(SaveDocumentTest, BitmapUnderMixedCaseAndLongExtensions) {
    const std::vector<uint8_t> bitmap = four_bit_bitmap();
    set_document(bitmap, kCaptureBitmap);
    ASSERT_EQ(save_document_to(state, dir / "shot.Bmp"), 1);
    EXPECT_EQ(read_file(dir / "shot.Bmp"), bitmap);
    // Code 0: a name the table does not know gets the document bytes.
    ASSERT_EQ(save_document_to(state, dir / "picture.dat"), 1);
    EXPECT_EQ(read_file(dir / "picture.dat"), bitmap);
    ASSERT_EQ(save_document_to(state, dir / "shot.PNG"), 1);
    std::vector<uint8_t> png = read_file(dir / "shot.PNG");
    // A PNG file starts with the signature byte 0x89 followed by "PNG", so byte 1 is 'P'.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    // png_to_bmp rewrites the vector in place and returns 0 on success, so parse_dib then reads
    // the decoded bitmap.
    ASSERT_EQ(png_to_bmp(png), 0);
    EXPECT_EQ(parse_dib(png).width, 40);
    // Only two letters count: .jpeg is a JPEG, of the 4-bit bitmap expanded.
    ASSERT_EQ(save_document_to(state, dir / "shot.jpeg"), 1);
    std::vector<uint8_t> jpg = read_file(dir / "shot.jpeg");
    ASSERT_GT(jpg.size(), 2u);
    // 0xFF 0xD8 is the JPEG start-of-image marker.
    EXPECT_EQ(jpg[0], 0xFF);
    EXPECT_EQ(jpg[1], 0xD8);
    ASSERT_EQ(jpeg_to_bmp(jpg), 0);
    EXPECT_EQ(parse_dib(jpg).width, 40);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SaveDocumentTest, DialogNameWithoutDotTakesTheChosenFiltersExtension) {
    set_document(four_bit_bitmap(), kCaptureBitmap);
    set_field_text(state.settings.last_directory, "/nowhere");
    // The answer's filter index counts from 1: index 2 is the second of the seven filters, and
    // with no extension typed it supplies ".png".
    answer_dialog(dir / "shot", 2);  // "PNG Graphic Files (PNG)"
    EXPECT_EQ(save_document(state), (dir / "shot.png").string());

    ASSERT_EQ(host.file_dialogs.size(), 1u);
    const FileDialogRequest& request = host.file_dialogs[0];
    EXPECT_EQ(request.kind, FileDialogKind::save);
    EXPECT_TRUE(request.title.ends_with(" - Save Display"));
    EXPECT_EQ(request.initial_directory, "/nowhere");
    // The dialog opened on filter 1. The index the user answered with is what the state keeps
    // afterwards (see the check below).
    EXPECT_EQ(request.filter_index, 1);
    ASSERT_EQ(request.filters.size(), 7u);  // BMP, PNG, JPG, EMF, WMF, SVG, PDF
    EXPECT_TRUE(std::filesystem::exists(dir / "shot.png"));
    // The remembered directory becomes the directory of the saved file, replacing "/nowhere".
    EXPECT_EQ(field_text(state.settings.last_directory), dir.path().string());
    EXPECT_EQ(state.file_dialogs.save_filter_index, 2);
    // The next dialog proposes the name just used, without its directory.
    EXPECT_EQ(state.file_dialogs.file_name, "shot.png");

    // A file that cannot be written is no file saved.
    answer_dialog(dir / "no" / "such.bmp", 1);
    // The dialog still returns a path, but writing into the missing directory fails, so
    // save_document returns nullopt and reports a disk error.
    EXPECT_EQ(save_document(state), std::nullopt);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Disk Error While Saving File"});
}

TEST_F(SaveDocumentTest, FilterListFollowsTheCaptureType) {
    const std::pair<uint16_t, const char*> cases[] = {
        {kCaptureBitmap, "Bitmaps (BMP)"},          {kCapturePlot, "Plotter Graphics (HGL)"},
        {kCapturePrinterGraphics, "Printer Graphics (PGR)"}, {kDocumentEmf, "Bitmaps (BMP)"},
        {kCaptureTabular, "Tabular (DAT)"},          {kCaptureS2p, "S2P Data (S2P)"},
        {kCaptureServiceLog, "Service Log (LOG)"},
    };
    // No answer_dialog is queued, so every dialog is cancelled and only the filter list it was
    // given is checked. kDocumentEmf gets the bitmap filters first.
    for (const auto& [type, first] : cases) {
        SCOPED_TRACE("capture type " + std::to_string(type));
        set_document(bytes_of("x"), type);
        EXPECT_EQ(save_document(state), std::nullopt);  // cancelled: nothing is written
        ASSERT_FALSE(host.file_dialogs.empty());
        EXPECT_EQ(host.file_dialogs.back().filters.front().description, first) << type;
    }
    // After seven cancelled dialogs the directory must still be empty.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(SaveDocumentTest, NoDocumentNoDialog) {
    // With no document set, save_document returns at once and never asks the host for a dialog.
    EXPECT_EQ(save_document(state), std::nullopt);
    EXPECT_TRUE(host.file_dialogs.empty());
}

TEST_F(SaveDocumentTest, CompressOptionCodesFourAndEightBitBitmaps) {
    // With compression on, 8-bit bitmaps are coded RLE8 and 4-bit bitmaps RLE4. The 24-bit bitmap
    // stays BI_RGB.
    state.settings.compress_bitmaps = 1;
    const std::pair<std::vector<uint8_t>, int16_t> cases[] = {
        {eight_bit_bitmap(), kBiRle8},
        {four_bit_bitmap(), kBiRle4},
        {test::make_bitmap(5, 3, 24, 0, [](int32_t x, int32_t) { return 0x102030u * x; }), kBiRgb},
    };
    for (const auto& [bitmap, compression] : cases) {
        SCOPED_TRACE("compression " + std::to_string(compression));
        set_document(bitmap, kCaptureBitmap);
        ASSERT_EQ(save_document_to(state, dir / "c.bmp"), 1);
        const std::vector<uint8_t> written = read_file(dir / "c.bmp");
        EXPECT_EQ(parse_dib(written).compression, compression);
        // Only the uncompressed case can be compared byte for byte with the document.
        if (compression == kBiRgb) {
            EXPECT_EQ(written, bitmap);
        }
    }
}

TEST_F(SaveDocumentTest, PrinterGraphicsTrailerOnlyWithHeaderText) {
    const std::vector<uint8_t> bitmap = four_bit_bitmap();
    set_document(bitmap, kCapturePrinterGraphics);
    state.pgr_header_text = "MODEL X\r\n\r\nBODY\r\n";
    ASSERT_EQ(save_document_to(state, dir / "page.pgr"), 1);
    std::vector<uint8_t> expected = bitmap;
    // The trailer is "##OPGR" followed by the header text exactly as set, appended after the
    // unchanged bitmap bytes.
    for (char c : std::string_view("##OPGRMODEL X\r\n\r\nBODY\r\n")) expected.push_back(static_cast<uint8_t>(c));
    EXPECT_EQ(read_file(dir / "page.pgr"), expected);

    state.pgr_header_text.clear();
    // With empty header text nothing is appended: the file is the bitmap alone.
    ASSERT_EQ(save_document_to(state, dir / "bare.pgr"), 1);
    EXPECT_EQ(read_file(dir / "bare.pgr"), bitmap);
}

TEST_F(SaveDocumentTest, RefusalsCreateNoFile) {
    struct Case {
        uint16_t type;
        const char* name;
        const char* message;
    } const cases[] = {
        {kCaptureBitmap, "a.emf", "No active metafile to save"},
        {kCaptureBitmap, "a.txt", "No Tabular Data file to convert"},
        {kCapturePlot, "a.tab", "No Tabular Data file to convert"},
        {kCaptureTabular, "a.bmp", "Error converting display"},
        {kCaptureServiceLog, "a.png", "Error converting display"},
    };
    // A metafile target with no metafile, a text target for a non-tabular document, and an image
    // target for text each get their own refusal message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.messages.clear();
        set_document(bytes_of("text"), c.type);
        EXPECT_EQ(save_document_to(state, dir / c.name), 0);
        EXPECT_EQ(host.messages, std::vector<std::string>{c.message}) << c.name;
        // The refusal comes before the target is opened, so not even an empty file appears.
        EXPECT_FALSE(std::filesystem::exists(dir / c.name)) << c.name;
    }
}

TEST_F(SaveDocumentTest, ReadOnlyTargetKeepsItsContent) {
    set_document(four_bit_bitmap(), kCaptureBitmap);
    const std::filesystem::path target = dir / "locked.bmp";
    write_file(target, bytes_of("old"));
    // Mode 0444 makes the file read-only. The save fails with a disk error, the old bytes stay,
    // and the wait cursor is not left showing.
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    EXPECT_EQ(save_document_to(state, target), 0);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Disk Error While Saving File"});
    EXPECT_EQ(read_file(target), bytes_of("old"));
    EXPECT_FALSE(host.wait_cursor_shown());
}

TEST_F(SaveDocumentTest, MissingDirectoryIsADiskError) {
    set_document(bytes_of("plot"), kCapturePlot);
    EXPECT_EQ(save_document_to(state, dir / "no" / "such.hgl"), 0);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Disk Error While Saving File"});
}

// The command-line tool's host: the user stops the run at the `stop_at`-th
// time encoding or writing asks, or the run has failed before the save.
class StoppingHost : public HeadlessHost {
public:
    // Every call counts one more ask; `asked` is mutable because the method is const. A stop is
    // reported once the count passes stop_at. With stop_at 0 the first ask stops the run, with 10
    // the eleventh, and with the maximum int it never does.
    bool stop_requested() const override { return ++asked > stop_at; }
    bool run_failed() const override { return failed; }
    int stop_at = std::numeric_limits<int>::max();
    bool failed = false;
    mutable int asked = 0;
};

// A run the user stops while its file is encoded or written, or one that
// has already failed, leaves the file the user named as it was.
TEST(StoppedSave, LeavesTheFileAsItWas) {
    // The "during" cases stop at the eleventh ask, so they rely on encoding this 8 by 64 bitmap
    // asking more than ten times.
    const std::vector<uint8_t> tall = test::make_bitmap(8, 64, 24, 0, [](int32_t x, int32_t y) {
        return static_cast<uint32_t>(x * 999 + y);
    });
    const std::vector<uint8_t> plot{'I', 'N', ';'};
    const std::vector<std::string> terminated{"Terminated from keyboard"};
    const struct {
        const char* name;
        const char* file;
        uint16_t type;
        const std::vector<uint8_t>& document;
        int stop_at;
        bool failed;
        std::vector<std::string> messages;
    } cases[] = {
        {"before the PNG encoding", "a.png", kCaptureBitmap, tall, 0, false, terminated},
        {"during the PNG encoding", "b.png", kCaptureBitmap, tall, 10, false, terminated},
        {"during the JPEG encoding", "c.jpg", kCaptureBitmap, tall, 10, false, terminated},
        {"before the bitmap's own bytes", "d.bmp", kCaptureBitmap, tall, 0, false, terminated},
        {"before a plot's bytes", "e.hgl", kCapturePlot, plot, 0, false, terminated},
        {"after an earlier failure", "f.hgl", kCapturePlot, plot, INT_MAX, true, {}},
    };
    // One directory serves all cases, each with its own file name. After the loop it should
    // therefore hold exactly one file per case.
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoppingHost host;
        host.stop_at = c.stop_at;
        host.failed = c.failed;
        // A fresh host and state per case, so each run's ask count starts at 0.
        ProgramState state{host};
        state.document.assign(std::vector<uint8_t>(c.document));
        state.settings.capture_type = c.type;
        state.document_type = c.type;
        write_file(dir / c.file, {'o', 'l', 'd'});
        EXPECT_EQ(save_document_to(state, dir / c.file), 0);
        EXPECT_EQ(host.messages, c.messages);
        // "old" is written first so that any partial or replaced write would show.
        EXPECT_EQ(read_file(dir / c.file), (std::vector<uint8_t>{'o', 'l', 'd'}));
    }
    // No temporary file is left behind either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), std::ssize(cases));
}

}  // namespace
}  // namespace quelix
