// Download: the capture type the file name picks, a real capture from
// quelix-sim, the file written from the captured document.
#include "files/download_document.h"

#include "capture_fixture.h"
#include "core/file_dialog.h"
#include "files/save_codes.h"
#include "image/png_codec.h"

namespace quelix::test {
namespace {

// A file's bytes, a PNG's as its pixels: two captures' PNGs say when each
// was taken.
std::vector<uint8_t> file_content(const std::filesystem::path& file) {
    // For a .png the bytes are passed through png_to_bmp, which must return 0; the caller compares
    // the returned bytes, not the encoded PNG.
    std::vector<uint8_t> bytes = read_file(file);
    if (file.extension() == ".png") {
        EXPECT_EQ(png_to_bmp(bytes), 0) << file;
    }
    return bytes;
}

// A file name, the capture type set before the download, and the type the download must pick from
// that name.
struct TypeRule {
    const char* name;
    uint16_t before;
    uint16_t after;
};

TEST(DownloadCaptureType, FollowsTheExtensionAndKeepsCompatibleTypes) {
    const TypeRule rules[] = {
        {"plot.hgl", kCaptureBitmap, kCapturePlot},
        {"page.pgr", kCaptureTabular, kCapturePrinterGraphics},
        {"data.dat", kCapturePlot, kCaptureTabular},
        {"data.s2p", kCaptureBitmap, kCaptureS2p},
        {"service.log", kCaptureBitmap, kCaptureServiceLog},
        {"plot.png", kCapturePlot, kCapturePlot},
        {"page.jpeg", kCapturePrinterGraphics, kCapturePrinterGraphics},
        {"shot.png", kCaptureTabular, kCaptureBitmap},
        {"shot.bmx", kCaptureS2p, kCaptureBitmap},
        {"plot.emf", kCapturePlot, kCapturePlot},
        {"shot.wmf", kCaptureServiceLog, kCaptureBitmap},
        {"plot.svg", kCapturePlot, kCapturePlot},
        {"page.pdf", kCapturePrinterGraphics, kCapturePrinterGraphics},
        {"shot.pdf", kCaptureTabular, kCaptureBitmap},
        {"data.txt", kCaptureS2p, kCaptureS2p},
        {"data.tab", kCaptureServiceLog, kCaptureServiceLog},
        {"data.txt", kCaptureBitmap, kCaptureTabular},
        {"noextension", kCaptureServiceLog, kCaptureServiceLog},
        // A loaded metafile's type is no capture type.
        {"shot.png", kDocumentEmf, kCaptureBitmap},
        {"data.txt", kDocumentWmf, kCaptureTabular},
    };
    // download_code_for turns the name into a code, and download_capture_type combines that code
    // with the previous type.
    for (const TypeRule& rule : rules) {
        EXPECT_EQ(download_capture_type(download_code_for(rule.name), rule.before), rule.after)
            << rule.name << " from " << rule.before;
    }
}

// Each test gets its own family-2 simulator process, started as a member before SetUp runs, and a
// temporary directory for the written files.
class Download : public CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        // The simulator is checked here rather than in its constructor so a failed start stops the
        // test with its error text.
        ASSERT_TRUE(sim.ok()) << sim.error();
        state.settings.tcp_port = sim.port();
    }

    std::vector<uint8_t> document() const { return {state.document.bytes().begin(), state.document.bytes().end()}; }

    LoggedSim sim{sim_model(2)};
    TempDir dir;
};

struct DownloadCase {
    const char* file;
    uint16_t before;
    uint16_t captured;
    // For a text export, the file is expected to differ from the document bytes and not be empty.
    bool file_is_document;  // else a text export
};

TEST_F(Download, CapturesShowsAndWritesTheFile) {
    const DownloadCase cases[] = {
        {"plot.hgl", kCaptureBitmap, kCapturePlot, true},
        {"shot.bmp", kCaptureTabular, kCaptureBitmap, true},
        {"data.dat", kCaptureBitmap, kCaptureTabular, true},
        {"data.txt", kCaptureS2p, kCaptureS2p, false},
        {"service", kCaptureServiceLog, kCaptureServiceLog, true},
    };
    for (const DownloadCase& c : cases) {
        SCOPED_TRACE(c.file);
        state.settings.capture_type = c.before;
        // Picks the capture type from the name, captures from the simulator, then writes the file;
        // returns the document length.
        const int32_t length = download_document_to(state, dir / c.file);
        ASSERT_GT(length, 0);
        EXPECT_EQ(length, state.document.length());
        EXPECT_EQ(state.settings.capture_type, c.captured);
        const std::vector<uint8_t> written = read_file(dir / c.file);
        if (c.file_is_document) {
            EXPECT_EQ(written, document());
        } else {
            EXPECT_FALSE(written.empty());
            EXPECT_NE(written, document());
        }
        // The remembered name is the bare file name, without the directory the file was written
        // to.
        EXPECT_EQ(state.file_dialogs.file_name, c.file);
    }
    EXPECT_TRUE(host.messages.empty());
}

// The command-line tool leaves the drawing to the download: it draws only
// when the file is made from it, and writes the same bytes either way.
TEST_F(Download, DrawsTheDocumentOnlyWhenTheFileIsMadeFromIt) {
    struct DrawCase {
        const char* file;
        uint16_t before;
        bool drawn;
    };
    const DrawCase cases[] = {
        {"shot.bmp", kCaptureBitmap, false},
        {"shot.png", kCaptureBitmap, false},
        {"shot.jpg", kCaptureBitmap, false},
        {"shot.emf", kCaptureBitmap, true},
        {"plot.png", kCapturePlot, true},
        {"plot.hgl", kCapturePlot, true},
        {"data.txt", kCaptureTabular, true},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.file);
        state.settings.capture_type = c.before;
        ASSERT_GT(download_document_to(state, dir / c.file), 0);
        // PNGs are compared as decoded pixels, since two captures' encoded files differ.
        const std::vector<uint8_t> drawn_first = file_content(dir / c.file);
        // Reset because the first download may have changed the type; both runs must start from
        // the same setting.
        state.settings.capture_type = c.before;
        ASSERT_GT(download_document_to(state, dir / c.file, nullptr, DrawLoaded::by_caller), 0);
        EXPECT_EQ(file_content(dir / c.file), drawn_first);
        // Checked after the by_caller run: a metafile or text lines are on show exactly in the
        // cases marked drawn.
        EXPECT_EQ(!state.display.metafile.empty() || state.text_view.line_count() > 0, c.drawn);
    }
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(Download, CancelledDialogKeepsTheDocumentAndCapturesNothing) {
    // A three-byte document, so the cancelled dialog can be seen to return the existing length.
    state.document.assign({1, 2, 3});
    // Drains the log so the final check sees only lines sent by this download.
    sim.new_lines();
    // No answer is queued on the host, so its dialog is cancelled; the call returns the current
    // document's length and captures nothing.
    EXPECT_EQ(download_document(state), 3);
    ASSERT_EQ(host.file_dialogs.size(), 1u);
    EXPECT_TRUE(host.file_dialogs[0].title.ends_with(" - Capture, Save and Display"));
    EXPECT_EQ(host.file_dialogs[0].filters.size(), 14u);  // the twelve types, then SVG and PDF
    EXPECT_TRUE(sim.new_lines().empty());
}

// The file's name comes back only when it was written.
TEST_F(Download, TellsWhichFileWasWritten) {
    state.settings.capture_type = kCaptureBitmap;
    const std::filesystem::path written = dir / "shot.bmp", unwritable = dir / "no" / "such.bmp";
    for (const std::filesystem::path& path : {written, unwritable}) {
        SCOPED_TRACE(path.string());
        // One answer is queued per loop, consumed by that iteration's dialog.
        host.file_answers.push_back(FileDialogAnswer{path.string(), 1});
        std::string written_to;
        // The length is positive even when writing fails; only written_to tells the two apart,
        // left empty for the path in the missing directory.
        EXPECT_GT(download_document(state, nullptr, &written_to), 0);
        EXPECT_EQ(written_to, path == written ? path.string() : "");
    }
}

TEST_F(Download, FailedWriteKeepsTheCapturedDocument) {
    state.settings.capture_type = kCaptureBitmap;
    // The directory "no" does not exist, so writing fails after a capture that succeeded.
    const int32_t length = download_document_to(state, dir / "no" / "such.bmp");
    ASSERT_GT(length, 0);
    EXPECT_EQ(state.document.length(), length);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Disk Error While Saving File"});
}

TEST_F(Download, FailedCaptureWritesNothing) {
    state.settings.tcp_port = 1;  // nothing listens there
    // Any result below 1 counts as failure; the old document is gone and no file is created.
    EXPECT_LT(download_document_to(state, dir / "shot.bmp"), 1);
    EXPECT_FALSE(state.document.present());
    EXPECT_FALSE(std::filesystem::exists(dir / "shot.bmp"));
}

}  // namespace
}  // namespace quelix::test
