// The Capture command of the real window against quelix-sim on loopback.
#include "app/commands.h"
#include "link/link_session.h"
#include "app/document_view.h"
#include "app/main_window.h"
#include "core/headless_host.h"
#include "program/display_document.h"
#include "support/pump_guard.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "sim_settings.h"

#include "build_config.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quelix {
namespace {

// A loopback port nobody listens on.
int closed_port() {
    // Binding to port 0 makes the system pick a free loopback port. getsockname reads that port
    // back, and closing the socket leaves nothing listening on it, so a connection to it fails.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

// A plot loaded from a file, shown as the Load command shows it.
void show_plot(MainWindow& window) {
    // capture_type is set before display_document so the bytes are drawn as a plot. The document
    // type and commands are then set to match, and the 20 ms wait lets the refresh paint.
    const std::string_view plot = "IN;SP1;PU0,0;PD4000,3000;PU0,3000;PD4000,0;";
    window.state().document.assign(std::vector<uint8_t>(plot.begin(), plot.end()));
    window.state().settings.capture_type = kCapturePlot;
    display_document(window.state());
    window.state().document_type = kCapturePlot;
    window.enable_document_commands();
    window.document_view()->refresh();
    QTest::qWait(20);
}

// Substring search over every message. It returns false for an empty list.
bool contains(const std::vector<std::string>& messages, std::string_view text) {
    for (const std::string& m : messages)
        if (m.find(text) != std::string::npos) return true;
    return false;
}

// The keyboard path: Ctrl+C only reaches the window once it is active. The streamed message
// front() is only evaluated when the expectation fails, which means the list is non-empty.
TEST(CaptureCommand, CtrlCCapturesAndShowsTheDocument) {
    test::SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    test::TempDir dir;
    HeadlessHost host;
    MainWindow window(test::sim_settings(dir, sim.tcp_port(), kCaptureTabular), "", &host);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    EXPECT_EQ(window.state().document_type, kCaptureTabular);
    EXPECT_GT(window.state().document.length(), 0);
    EXPECT_GT(window.state().text_view.line_count(), 0);
    for (int c : {kCmdSave, kCmdCopy, kCmdPrint}) EXPECT_TRUE(window.action(c)->isEnabled()) << c;
    // busy must be back to 0 once the capture returns, or later commands would be ignored.
    EXPECT_EQ(window.state().busy, 0);
    // The window says what it shows, and that no file holds it yet.
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Captured tabular data (5862A) \u2014 Quelix"));
    EXPECT_EQ(window.status_line()->text(), "Captured tabular data from 5862A");
    EXPECT_TRUE(window.unsaved());
}

// Until the first capture the status line names the link it will use; a
// capture that fails says so and names it again.
TEST(CaptureCommand, StatusLineNamesTheLink) {
    test::TempDir dir;
    HeadlessHost host;
    // No listener on this port, so the capture's connect fails.
    const int port = closed_port();
    MainWindow window(test::sim_settings(dir, port, kCaptureTabular), "", &host);
    const std::string link = "TCP 127.0.0.1:" + std::to_string(port);
    // Before any capture, the status line names the link that is built from the settings' port.
    EXPECT_EQ(window.status_line()->text().toStdString(), "Not connected \u2014 Interface: " + link);
    window.run_command(kCmdCapture);
    EXPECT_EQ(window.status_line()->text().toStdString(), "Capture failed \u2014 Interface: " + link);
    // After a failed capture, the title is the program description and version, not a document
    // name.
    EXPECT_EQ(window.windowTitle().toStdString(), QUELIX_FILE_DESCRIPTION " " QUELIX_PRODUCT_VERSION);
}

// With multiple traces on, a plot captured over the plot shown joins it:
// the window calls it the merged plot, which no file holds yet.
TEST(CaptureCommand, MergedPlotIsNamedSo) {
    test::SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    test::TempDir dir;
    HeadlessHost host;
    MainWindow window(test::sim_settings(dir, sim.tcp_port(), kCapturePlot), "", &host);
    // Set after construction, so the second capture joins the first plot instead of replacing it.
    window.state().settings.multiple_hpgl_traces = 1;
    window.run_command(kCmdCapture);
    EXPECT_EQ(window.status_line()->text(), "Captured plot from 5862A");
    window.run_command(kCmdCapture);
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Merged plot \u2014 Quelix"));
    EXPECT_EQ(window.status_line()->text(), "Captured plot from 5862A, merged into the plot");
    EXPECT_EQ(window.state().trace_pen_counter, 1);
}

TEST(CaptureCommand, TheTraceTheEnvironmentNamesFollowsTheLinkWithoutATimeLimit) {
    test::SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    test::TempDir dir;
    const std::filesystem::path trace = dir / "trace.log";
    // The variable is set only around the constructor and removed right after. The trace file
    // still fills during the later capture, so the window reads the variable when it is built.
    qputenv("QUELIX_TRACE", QByteArray::fromStdString(trace.string()));
    HeadlessHost host;
    MainWindow window(test::sim_settings(dir, sim.tcp_port(), kCapturePlot), "", &host);
    qunsetenv("QUELIX_TRACE");
    window.run_command(kCmdCapture);
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    const std::vector<uint8_t> bytes = test::read_file(trace);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find(" start quelix "), std::string::npos) << text;
    // The trace shows the opened link with its address and port and with no time limit.
    EXPECT_NE(text.find(" open TCP/IP 127.0.0.1 port " + std::to_string(sim.tcp_port()) + ", no time limit\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" send \"OHGL\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" close\n"), std::string::npos) << text;
}

TEST(CaptureCommand, AutoPrintPrintsAGraphicsCaptureWithoutADialog) {
    test::SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    test::TempDir dir;
    HeadlessHost host;
    host.printer.path = dir / "auto.pdf";
    MainWindow window(test::sim_settings(dir, sim.tcp_port(), kCaptureBitmap), "", &host);
    // With auto_print on, a bitmap capture produces exactly one print job, and print_dialogs stays
    // at 0.
    window.state().settings.auto_print = 1;
    window.run_command(kCmdCapture);
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    EXPECT_EQ(window.state().document_type, kCaptureBitmap);
    EXPECT_EQ(host.print_dialogs, 0);
    EXPECT_EQ(host.print_jobs, std::vector<std::string>{"MarloxDoc"});
}

// An aborted capture leaves the document shown before as it was, and the
// window keeps showing it while the capture waits.
TEST(CaptureCommand, EscapeAndCloseDuringAStalledCaptureAbortAndKeepTheDocument) {
    // The stall fault keeps the capture waiting, so the pump callback below gets its turn.
    test::SimProcess sim({"--fault", "stall"});
    ASSERT_TRUE(sim.ok()) << sim.error();
    test::TempDir dir;
    HeadlessHost host;
    MainWindow window(test::sim_settings(dir, sim.tcp_port(), kCaptureTabular), "", &host);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    show_plot(window);
    QWidget* client = window.document_view()->viewport();
    // A grab of the viewport showing the plot. Each abort must leave the viewport matching it.
    const QImage before = client->grab().toImage();
    // The first pass aborts by Escape, the second by closing the window.
    for (bool by_close : {false, true}) {
        host.messages.clear();
        int waits = 0;
        host.on_pump = test::guarded_pump(window.state().link.abort_request, [&] {
            // Let the wait run a few passes, then ask to stop.
            if (!window.state().link.link_wait || ++waits < 3) return;
            if (waits == 3) {
                // Checked once, on the third pass: while the capture waits, the old plot is still
                // what shows.
                EXPECT_EQ(client->grab().toImage(), before);
            }
            if (by_close) {
                // close() returns false: the window stays open, and the test expects the capture
                // to end with the keyboard-termination message.
                EXPECT_FALSE(window.close());
            } else {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(&window, &escape);
            }
        });
        window.run_command(kCmdCapture);
        // Cleared so that later pumps outside the capture do not run the closure.
        host.on_pump = nullptr;
        EXPECT_TRUE(contains(host.messages, "Terminated from keyboard")) << by_close;
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.state().busy, 0);
        EXPECT_EQ(window.state().document_present, 1);
        EXPECT_EQ(window.state().document_type, kCapturePlot);
        EXPECT_TRUE(window.action(kCmdSave)->isEnabled());
        QTest::qWait(20);
        // After 20 ms of repaints, the viewport still matches the grab taken before either
        // capture.
        EXPECT_EQ(client->grab().toImage(), before);
    }
}

// The socket does not open: the message, and the plot shown stays with its
// commands.
TEST(CaptureCommand, FailureWhileOpeningTheLinkKeepsTheShownDocument) {
    test::TempDir dir;
    HeadlessHost host;
    MainWindow window(test::sim_settings(dir, closed_port(), kCaptureTabular), "", &host);
    show_plot(window);
    // Length of the plot before the failed capture, which must leave it unchanged.
    const int32_t length = window.state().document.length();
    window.run_command(kCmdCapture);
    EXPECT_FALSE(host.messages.empty());
    for (int c : {kCmdSave, kCmdCopy, kCmdPrint}) EXPECT_TRUE(window.action(c)->isEnabled()) << c;
    EXPECT_EQ(window.state().document.length(), length);
    EXPECT_EQ(window.state().document_type, kCapturePlot);
    EXPECT_FALSE(window.state().display.metafile.empty());
    EXPECT_EQ(window.state().busy, 0);
}

// With click_to_capture on, a left-button release or Enter in the window
// starts a capture (here one that fails to connect, which reports); with it
// off they do nothing.
TEST(CaptureCommand, ClickAndEnterCaptureOnlyWhenAskedTo) {
    test::TempDir dir;
    HeadlessHost host;
    MainWindow window(test::sim_settings(dir, closed_port(), kCaptureTabular), "", &host);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget* client = window.document_view()->viewport();
    // A left click in the viewport, then Return and Enter sent to the document view.
    const std::function<void()> inputs[] = {
        [&] { QTest::mouseClick(client, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30)); },
        [&] { QTest::keyClick(window.document_view(), Qt::Key_Return); },
        [&] { QTest::keyClick(window.document_view(), Qt::Key_Enter); },
    };
    for (uint16_t on : {0, 1}) {
        for (std::size_t i = 0; i < std::size(inputs); ++i) {
            // Set again before each input, and messages are cleared. Because the port is closed,
            // any capture that starts reports a failure, so a message means that input started
            // one.
            window.state().settings.click_to_capture = on;
            host.messages.clear();
            inputs[i]();
            EXPECT_EQ(!host.messages.empty(), on == 1) << "input " << i << " setting " << on;
            EXPECT_EQ(window.state().busy, 0);
        }
    }
}

TEST(CaptureCommand, RightClickOpensNoPopupWhileTheWaitCursorShows) {
    test::TempDir dir;
    HeadlessHost host;
    // Built from a settings path instead of sim settings. No capture runs here; only the host's
    // cursor state changes.
    MainWindow window(dir / "q.HIS", "", &host);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget* client = window.document_view()->viewport();
    // While the wait cursor shows, a right press opens no popup. Once it is restored, the same
    // press opens one.
    host.set_wait_cursor();
    QTest::mousePress(client, Qt::RightButton, Qt::NoModifier, QPoint(30, 30));
    EXPECT_FALSE(window.popup_open());
    host.restore_cursor();
    QTest::mousePress(client, Qt::RightButton, Qt::NoModifier, QPoint(30, 30));
    EXPECT_TRUE(window.popup_open());
}

}  // namespace
}  // namespace quelix
