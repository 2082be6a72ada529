/*
 * Exercises printing, printer setup and the two clipboard copies against HeadlessHost, which
 * records dialogs, print jobs, messages, beeps and clipboard pictures for the tests to check. Each
 * test gets a fresh fixture with its own host, a ProgramState bound to that host and a temporary
 * directory. Displays come from small EmfRecorder metafiles, and captured documents from BMP
 * images that Qt encodes in memory, so no test reads a file it did not write.
 */
#include "app/graphics_output.h"
#include "core/headless_host.h"
#include "program/program_state.h"
#include "gfx/emf_recorder.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace quelix {
namespace {

// A small picture: a frame and a diagonal in a 200 x 100 metafile.
std::vector<uint8_t> sample_metafile() {
    // The recorder draws inside a 200 x 100 frame, and finish() returns the metafile's bytes for
    // the display.
    EmfRecorder recorder(200, 100);
    recorder.move_to({0, 0});
    recorder.line_to({199, 99});
    recorder.fill_rect({10, 10, 40, 40});
    return recorder.finish();
}

// Encodes a solid red image as BMP into a QBuffer in memory, so the captured bitmap's width and
// height can be checked after a copy.
std::vector<uint8_t> bmp_bytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return {bytes.begin(), bytes.end()};
}

struct GraphicsOutput : ::testing::Test {
    HeadlessHost host;
    // Members start in declaration order, so host must be declared above state, which is built
    // from it.
    ProgramState state{host};
    test::TempDir dir;
};

TEST_F(GraphicsOutput, PrintsTheDisplayAsOneJobNamedMarloxDoc) {
    state.display.metafile = sample_metafile();
    host.printer.path = dir / "page.pdf";
    // The second argument chooses whether the dialog appears: the count stays at 1 after the false
    // call further down.
    print_graphics(state, true);
    EXPECT_EQ(host.print_dialogs, 1);
    ASSERT_EQ(host.print_jobs, std::vector<std::string>{kPrintJobName});
    // A non-empty output file shows the job really wrote a page.
    EXPECT_GT(std::filesystem::file_size(host.printer.path), 0u);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_FALSE(host.wait_cursor_shown());

    // The automatic print after a capture asks nothing.
    print_graphics(state, false);
    EXPECT_EQ(host.print_dialogs, 1);
    EXPECT_EQ(host.print_jobs.size(), 2u);
}

TEST_F(GraphicsOutput, PrinterFailures) {
    // No printer at all: the printer code's own message, with the beep.
    print_graphics(state, false);
    EXPECT_EQ(host.messages, std::vector<std::string>{kTextCantFindPrinter});
    EXPECT_EQ(host.beeps, 1);

    // A cancelled dialog is no failure.
    host.messages.clear();
    host.printer.path = dir / "page.pdf";
    host.printer.dialog_cancels = true;
    print_graphics(state, true);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.print_jobs.empty());

    // A printer that refuses the job: the activation message without a beep.
    host.printer.dialog_cancels = false;
    // The output file sits in a folder that does not exist, so the job cannot be started.
    host.printer.path = dir / "no such folder" / "page.pdf";
    print_graphics(state, true);
    EXPECT_EQ(host.messages, std::vector<std::string>{kTextPrinterActivationError});
    // Still 1: the earlier beep counts, and this failure adds none.
    EXPECT_EQ(host.beeps, 1);
    EXPECT_FALSE(host.wait_cursor_shown());
}

TEST_F(GraphicsOutput, PrinterSetupReportsOnlyFailures) {
    // Printer setup returns true when the host's answer is left at its default, false both when
    // cancelled (no message) and when failed (message and beep).
    EXPECT_TRUE(printer_setup(state));
    host.printer_setup_answer = Host::SetupResult::cancelled;
    EXPECT_FALSE(printer_setup(state));
    EXPECT_TRUE(host.messages.empty());
    host.printer_setup_answer = Host::SetupResult::failed;
    EXPECT_FALSE(printer_setup(state));
    EXPECT_EQ(host.messages, std::vector<std::string>{kTextCantFindPrinter});
    EXPECT_EQ(host.beeps, 1);
}

// Copy as bitmap makes the bitmap Save writes: the captured bitmap itself,
// or the display rendered at its view size, with Save's messages.
TEST_F(GraphicsOutput, CopyAsBitmapTakesWhatSaveWrites) {
    // 33 x 17 differs from the 200 x 100 display, so the sizes show which source was copied.
    state.document.assign(bmp_bytes(33, 17));
    state.document_type = 20;
    state.display.metafile = sample_metafile();
    state.display.frame_width = state.display.view_width = 200;
    state.display.frame_height = state.display.view_height = 100;
    copy_as_bitmap(state);
    ASSERT_EQ(host.clipboard_pictures.size(), 1u);
    EXPECT_EQ(host.clipboard_pictures[0].width, 33);
    EXPECT_EQ(host.clipboard_pictures[0].height, 17);
    EXPECT_TRUE(host.clipboard_pictures[0].emf.empty());

    // With type 21 the display is rendered at its view size, 200 x 100, instead of the stored
    // bitmap being used.
    state.document_type = 21;
    copy_as_bitmap(state);
    ASSERT_EQ(host.clipboard_pictures.size(), 2u);
    EXPECT_EQ(host.clipboard_pictures[1].width, 200);
    EXPECT_EQ(host.clipboard_pictures[1].height, 100);
    EXPECT_TRUE(host.messages.empty());

    // Nothing to render: the rendering's message, and nothing copied.
    state.display.metafile.clear();
    copy_as_bitmap(state);
    // Still 2: the failed rendering puts nothing on the clipboard.
    EXPECT_EQ(host.clipboard_pictures.size(), 2u);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Error converting display to a bitmap"});
    EXPECT_EQ(host.beeps, 1);
}

TEST_F(GraphicsOutput, CopyAsMetafileKeepsTheDisplay) {
    // With no document there is nothing to copy, so the copy returns false.
    EXPECT_FALSE(copy_as_metafile(state));
    state.document.assign({'P', 'A', ';'});
    state.document_type = 21;
    state.display.metafile = sample_metafile();
    state.display.frame_width = state.display.view_width = 200;
    state.display.frame_height = state.display.view_height = 100;
    // An unavailable clipboard makes the copy fail, and no message is shown, as the empty messages
    // at the end confirm.
    host.clipboard_available = false;
    EXPECT_FALSE(copy_as_metafile(state));
    host.clipboard_available = true;
    ASSERT_TRUE(copy_as_metafile(state));
    ASSERT_EQ(host.clipboard_pictures.size(), 1u);
    // The clipboard gets the display's own metafile bytes, unchanged.
    EXPECT_EQ(host.clipboard_pictures[0].emf, state.display.metafile);
    EXPECT_EQ(host.clipboard_pictures[0].width, 200);
    EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace quelix
