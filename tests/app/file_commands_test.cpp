// Load, Save, Download and the start-up file through the real window, with
// the simulator on loopback where a capture is involved.
#include "app/commands.h"
#include "app/dialog_placement.h"
#include "app/document_view.h"
#include "app/main_window.h"
#include "app/quick_popup.h"
#include "core/headless_host.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "dialog_driver.h"
#include "sim_settings.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

namespace quelix {
namespace {

bool starts_with_png_signature(const std::vector<uint8_t>& bytes) {
    static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() > sizeof kSignature && std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin());
}

void write_text(const std::filesystem::path& path, std::string_view text) {
    test::write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

void expect_document_commands(const MainWindow& window, bool enabled) {
    for (int c : {kCmdSave, kCmdCopy, kCmdPrint}) EXPECT_EQ(window.action(c)->isEnabled(), enabled) << c;
}

// The window on the desktop host, so the save dialog is Qt's own: capture
// the screen, type a name, move the type list down to PNG and accept.
TEST(FileCommands, CaptureSavedAsPngThroughTheSaveDialog) {
    test::SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    test::TempDir dir;
    MainWindow window(test::sim_settings(dir, sim.tcp_port(), kCaptureBitmap), "");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.run_command(kCmdCapture);
    ASSERT_EQ(window.state().document_type, kCaptureBitmap);
    expect_document_commands(window, true);
    EXPECT_FALSE(window.state().display.metafile.empty());

    QString typed_after_png;
    QPoint dialog_at, expected_at;
    test::answer_next_dialog<QFileDialog>([&](QFileDialog& d) {
        QTest::qWait(20);  // the placement comes a moment after the dialog is up
        dialog_at = d.pos();
        expected_at = centred_position(QRect(window.document_view()->mapToGlobal(QPoint(0, 0)),
                                             window.document_view()->size()),
                                       d.frameGeometry().size(),
                                       window.style()->pixelMetric(QStyle::PM_TitleBarHeight));
        d.setDirectory(QString::fromStdString(dir.path().string()));
        auto* name_box = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* types = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_TRUE(name_box && types);
        name_box->setText(QStringLiteral("shot.data.bmp"));
        QTest::keyClick(types, Qt::Key_Down);  // from BMP to PNG
        typed_after_png = name_box->text();
        static_cast<QDialog&>(d).accept();  // the dialog's own accept reads the name box
    });
    window.run_command(kCmdSave);
    EXPECT_EQ(typed_after_png, "shot.png");
    EXPECT_EQ(dialog_at, expected_at);
    EXPECT_TRUE(starts_with_png_signature(test::read_file(dir / "shot.png")));
}

// A popup choice leaves its placement to the next dialog that honours it:
// here the Load dialog opens 2 pixels right of and below the click.
TEST(FileCommands, LoadDialogFromThePopupOpensAtTheClickPoint) {
    test::TempDir dir;
    MainWindow window(dir / "q.HIS", "");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.toggle_popup(window.mapToGlobal(QPoint(40, 50)));
    auto* popup = window.findChild<QuickPopup*>();
    ASSERT_NE(popup, nullptr);
    QPoint dialog_at;
    bool seen = false;
    test::answer_next_dialog<QFileDialog>(
        [&](QFileDialog& d) {
            QTest::qWait(20);  // the placement comes a moment after the dialog is up
            dialog_at = d.pos();
            d.reject();
        },
        &seen);
    const QPointF local(20, 10 * popup->unit_pixels());  // the "Load" row
    const QPoint global = popup->mapToGlobal(local.toPoint());
    QMouseEvent press(QEvent::MouseButtonPress, local, QPointF(global), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(popup, &press);
    ASSERT_TRUE(seen);
    EXPECT_EQ(dialog_at, global + QPoint(2, 2));
    EXPECT_FALSE(window.take_placement().has_value());
}

struct HeadlessWindow : ::testing::Test {
    test::TempDir dir;
    HeadlessHost host;

    void keep_text_document(MainWindow& window) {
        window.state().document.assign({'a', 'b', '\r', '\n'});
        window.state().settings.capture_type = kCaptureServiceLog;
        window.state().document_type = kCaptureServiceLog;
        window.enable_document_commands();
    }
};

TEST_F(HeadlessWindow, DownloadCapturesShowsAndWritesTheFile) {
    test::SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    MainWindow window(test::sim_settings(dir, sim.tcp_port(), kCaptureTabular), "", &host);
    host.file_answers.push_back(FileDialogAnswer{(dir / "plot.png").string(), 2});
    window.run_command(kCmdDownload);
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    // A PNG asks for a graphics capture whatever Setup chose.
    EXPECT_EQ(window.state().document_type, kCaptureBitmap);
    expect_document_commands(window, true);
    EXPECT_EQ(window.state().busy, 0);
    EXPECT_TRUE(starts_with_png_signature(test::read_file(dir / "plot.png")));
}

// Cancelling Download keeps the document as the type it is shown as, even
// after Setup chose another capture type.
TEST_F(HeadlessWindow, CancelledDownloadKeepsTheShownDocument) {
    MainWindow window(dir / "q.HIS", "", &host);
    keep_text_document(window);
    window.state().settings.capture_type = kCaptureBitmap;
    window.run_command(kCmdDownload);
    EXPECT_EQ(host.file_dialogs.size(), 1u);
    EXPECT_EQ(window.state().document_type, kCaptureServiceLog);
    EXPECT_EQ(window.state().document.length(), 4);
    expect_document_commands(window, true);
    EXPECT_EQ(window.state().busy, 0);
}

// The Load dialog discards the shown document before it asks.
TEST_F(HeadlessWindow, CancelledLoadLeavesNoDocumentAndGreysTheCommands) {
    MainWindow window(dir / "q.HIS", "", &host);
    keep_text_document(window);
    window.run_command(kCmdLoad);
    EXPECT_EQ(host.file_dialogs.size(), 1u);
    EXPECT_FALSE(window.state().document.present());
    EXPECT_EQ(window.state().document_type, 0);
    expect_document_commands(window, false);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(window.state().busy, 0);
}

TEST_F(HeadlessWindow, LoadShowsTheChosenFile) {
    write_text(dir / "log.txt", "Service log line one\r\nline two\r\n");
    MainWindow window(dir / "q.HIS", "", &host);
    host.file_answers.push_back(FileDialogAnswer{(dir / "log.txt").string(), 11});
    window.run_command(kCmdLoad);
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    EXPECT_EQ(window.state().document_type, kCaptureServiceLog);
    EXPECT_GT(window.state().text_view.line_count(), 0);
    expect_document_commands(window, true);
}

// With multiple traces on, a plot file loaded over a plot shown joins it as
// a further trace under the next trace pen; with them off it replaces it.
TEST_F(HeadlessWindow, LoadedPlotJoinsThePlotShownWhenTracesAreMerged) {
    const std::string first = "IN;SP1;PU0,0;PD100,100;SP2;PU0,0;PD200,50;SC;IW;PU0,0;SP;";
    const std::string second = "IN;SP1;PU0,0;SP2;PU10,10;PD300,80;SC;IW;PU0,0;SP;";
    write_text(dir / "a.hgl", first);
    write_text(dir / "b.hgl", second);
    for (uint16_t merging : {1, 0}) {
        MainWindow window(dir / "q.HIS", "", &host);
        window.state().settings.multiple_hpgl_traces = merging;
        for (const char* name : {"a.hgl", "b.hgl"}) {
            host.file_answers.push_back(FileDialogAnswer{(dir / name).string(), 4});
            window.run_command(kCmdLoad);
        }
        EXPECT_TRUE(host.messages.empty()) << host.messages.front();
        ASSERT_EQ(window.state().document_type, kCapturePlot);
        const std::span<const uint8_t> shown = window.state().document.bytes();
        const std::string text(shown.begin(), shown.end());
        if (merging) {
            EXPECT_EQ(text, "IN;SP1;PU0,0;PD100,100;SP2;PU0,0;PD200,50;BA0;PU10,10;PD300,80;SC;IW;PU0,0;SP;");
            EXPECT_EQ(window.state().trace_pen_counter, 1);
        } else {
            EXPECT_EQ(text, second);
        }
        EXPECT_FALSE(window.state().display.metafile.empty());
    }
}

TEST_F(HeadlessWindow, SaveWithoutADocumentAsksNothing) {
    MainWindow window(dir / "q.HIS", "", &host);
    window.run_command(kCmdSave);
    EXPECT_TRUE(host.file_dialogs.empty());
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(HeadlessWindow, FileCommandsAreIgnoredWhileBusy) {
    MainWindow window(dir / "q.HIS", "", &host);
    keep_text_document(window);
    window.state().busy = 1;
    for (int command : {kCmdLoad, kCmdSave, kCmdDownload, kCmdCapture}) window.run_command(command);
    EXPECT_TRUE(host.file_dialogs.empty());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(window.state().document.length(), 4);
}

// The quoted name from the command line is shown after the first paint, with
// the document commands enabled, and loaded only once.
TEST_F(HeadlessWindow, StartUpFileIsShownOnceAfterTheFirstPaint) {
    const auto file = dir / "start up.txt";
    write_text(file, "Start-up text\r\n");
    MainWindow window(dir / "q.HIS", "\"" + file.string() + "\"", &host);
    EXPECT_FALSE(window.state().document.present());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.state().document.present());
    EXPECT_EQ(window.state().document_type, kCaptureServiceLog);
    expect_document_commands(window, true);
    EXPECT_TRUE(window.startup_file().empty());

    std::filesystem::remove(file);
    window.document_view()->viewport()->repaint();
    QTest::qWait(20);
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    EXPECT_TRUE(window.state().document.present());
}

TEST_F(HeadlessWindow, MissingStartUpFileIsReportedAndLeavesNoDocument) {
    MainWindow window(dir / "q.HIS", (dir / "absent.png").string(), &host);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!host.messages.empty());
    EXPECT_NE(host.messages.front().find("Not Found"), std::string::npos);
    EXPECT_FALSE(window.state().document.present());
    expect_document_commands(window, false);
}

TEST(DialogPlacement, CentredAcrossAndAQuarterDown) {
    struct Case {
        QRect client;
        QSize dialog;
        int caption;
        QPoint expected;
    };
    const Case cases[] = {
        {{100, 150, 650, 480}, {250, 200}, 20, {300, 215}},
        // A dialog larger than the window opens at the window's corner.
        {{100, 150, 650, 480}, {900, 700}, 20, {100, 150}},
        {{0, 0, 401, 100}, {100, 60}, 30, {150, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(&c - cases));
        EXPECT_EQ(centred_position(c.client, c.dialog, c.caption), c.expected);
    }
}

}  // namespace
}  // namespace quelix
