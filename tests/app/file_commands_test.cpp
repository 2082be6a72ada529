// Load, Save, Download and the start-up file through the real window, with
// the simulator on loopback where a capture is involved.
#include "app/commands.h"
#include "app/dialog_placement.h"
#include "app/document_view.h"
#include "app/main_window.h"
#include "app/quick_popup.h"
#include "app/window_memory.h"
#include "program/display_document.h"
#include "core/headless_host.h"
#include "image/bmp_fixture.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "dialog_driver.h"
#include "sim_settings.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QCursor>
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
    EXPECT_EQ(typed_after_png, "shot.data.png");
    EXPECT_EQ(dialog_at, expected_at);
    EXPECT_TRUE(starts_with_png_signature(test::read_file(dir / "shot.data.png")));
}

// A small bitmap shown as a capture shows it.
void show_small_bitmap(MainWindow& window) {
    window.state().document.assign(
        test::make_bitmap(40, 30, 24, 0, [](int32_t x, int32_t y) { return (x + y) % 2 ? 0xFFFFFFu : 0u; }));
    window.state().settings.capture_type = kCaptureBitmap;
    display_document(window.state());
    window.state().document_type = kCaptureBitmap;
    window.enable_document_commands();
}

// The type chosen before a name is typed: the name box stays empty, the
// name typed then gets the type's extension, and no hidden ".pngshot1"
// appears.
TEST(FileCommands, FileTypeChosenFirstThenANameTyped) {
    test::TempDir dir;
    MainWindow window(dir / "q.HIS", "");
    show_small_bitmap(window);
    QString box_after_type;
    test::answer_next_dialog<QFileDialog>([&](QFileDialog& d) {
        d.setDirectory(QString::fromStdString(dir.path().string()));
        auto* name_box = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* types = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_TRUE(name_box && types);
        name_box->clear();
        QTest::keyClick(types, Qt::Key_Down);  // from BMP to PNG
        box_after_type = name_box->text();
        QTest::keyClicks(name_box, QStringLiteral("shot1"));
        QTest::keyClick(name_box, Qt::Key_Return);
    });
    window.run_command(kCmdSave);
    EXPECT_EQ(box_after_type, "");
    EXPECT_TRUE(starts_with_png_signature(test::read_file(dir / "shot1.png")));
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) written.push_back(entry.path().filename());
    EXPECT_EQ(written, std::vector<std::string>{"shot1.png"});
    EXPECT_EQ(window.status_line()->text(), "Saved shot1.png");
}

// Saving over an existing file asks first; No keeps it and the dialog
// open, Yes replaces it. The question names the file the type completes.
TEST(FileCommands, SaveAsksBeforeReplacingAFile) {
    test::TempDir dir;
    write_text(dir / "shot.png", "precious");
    MainWindow window(dir / "q.HIS", "");
    show_small_bitmap(window);
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        QString question;
        bool still_open = false;
        test::answer_next_dialog<QFileDialog>([&](QFileDialog& d) {
            d.setDirectory(QString::fromStdString(dir.path().string()));
            d.selectNameFilter(d.nameFilters().at(1));  // PNG
            emit d.filterSelected(d.nameFilters().at(1));
            d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("shot"));
            test::answer_next_dialog<QMessageBox>([&](QMessageBox& box) {
                question = box.text();
                box.button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
            });
            static_cast<QDialog&>(d).accept();  // the dialog's own accept reads the name box
            still_open = d.isVisible();
            if (still_open) d.reject();
        });
        window.run_command(kCmdSave);
        EXPECT_TRUE(question.startsWith(QStringLiteral("shot.png already exists"))) << question.toStdString();
        EXPECT_EQ(still_open, !replace);
        EXPECT_EQ(starts_with_png_signature(test::read_file(dir / "shot.png")), replace);
    }
}

// A popup choice leaves its placement to the next dialog that honours it:
// here the Load dialog opens 2 pixels right of and below the click.
TEST(FileCommands, LoadDialogFromThePopupOpensAtTheClickPoint) {
    test::TempDir dir;
    MainWindow window(dir / "q.HIS", "");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.toggle_popup(window.mapToGlobal(QPoint(40, 50)));
    QuickPopup* popup = window.popup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    QPoint dialog_at;
    bool seen = false;
    test::answer_next_dialog<QFileDialog>(
        [&](QFileDialog& d) {
            QTest::qWait(20);  // the placement comes a moment after the dialog is up
            dialog_at = d.pos();
            d.reject();
        },
        &seen);
    const QPoint local = popup->actionGeometry(popup->entry(kCmdLoad)).topLeft() + QPoint(9, 2);
    const QPoint global = popup->mapToGlobal(local);
    QCursor::setPos(global);
    QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, local);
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
        display_document(window.state());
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

// Neither a cancelled Load dialog nor a file that does not load costs the
// document shown.
TEST_F(HeadlessWindow, CancelledOrFailedLoadKeepsTheShownDocument) {
    write_text(dir / "broken.png", "not a png");
    MainWindow window(dir / "q.HIS", "", &host);
    keep_text_document(window);
    host.file_answers.push_back(std::nullopt);
    host.file_answers.push_back(FileDialogAnswer{(dir / "broken.png").string(), 2});
    for (const char* message : {"", "Corrupt PNG File"}) {
        SCOPED_TRACE(message);
        host.messages.clear();
        window.run_command(kCmdLoad);
        EXPECT_EQ(host.messages.empty(), *message == 0);
        EXPECT_EQ(window.state().document.length(), 4);
        EXPECT_EQ(window.state().document_type, kCaptureServiceLog);
        EXPECT_EQ(window.state().text_view.line_count(), 1);
        expect_document_commands(window, true);
        EXPECT_EQ(window.state().busy, 0);
    }
    EXPECT_EQ(host.file_dialogs.size(), 2u);
}

TEST_F(HeadlessWindow, LoadShowsTheChosenFileAndNamesIt) {
    write_text(dir / "log.txt", "Service log line one\r\nline two\r\n");
    MainWindow window(dir / "q.HIS", "", &host);
    EXPECT_EQ(window.status_line()->text(), QString::fromUtf8("Not connected \u2014 Interface: GPIB0 address 06"));
    host.file_answers.push_back(FileDialogAnswer{(dir / "log.txt").string(), 11});
    window.run_command(kCmdLoad);
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    EXPECT_EQ(window.state().document_type, kCaptureServiceLog);
    EXPECT_GT(window.state().text_view.line_count(), 0);
    expect_document_commands(window, true);
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("log.txt \u2014 Quelix"));
    EXPECT_EQ(window.status_line()->text(), "Loaded log.txt");
    EXPECT_FALSE(window.unsaved());

    host.file_answers.push_back(FileDialogAnswer{(dir / "shot3.txt").string(), 2});
    window.run_command(kCmdSave);
    EXPECT_TRUE(std::filesystem::exists(dir / "shot3.txt"));
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("shot3.txt \u2014 Quelix"));
    EXPECT_EQ(window.status_line()->text(), "Saved shot3.txt");
}

// Files loaded and saved are offered again, newest first, across runs; a
// file gone since goes from the list once Load has said so.
TEST_F(HeadlessWindow, RecentFilesAreRememberedAndLoadAgain) {
    std::filesystem::remove(window_memory_file().toStdString());
    write_text(dir / "first.log", "first\r\n");
    write_text(dir / "second.log", "second\r\n");
    {
        MainWindow window(dir / "q.HIS", "", &host);
        EXPECT_FALSE(window.recent_files_menu()->isEnabled());
        for (const char* name : {"first.log", "second.log"}) {
            host.file_answers.push_back(FileDialogAnswer{(dir / name).string(), 10});
            window.run_command(kCmdLoad);
        }
        host.file_answers.push_back(FileDialogAnswer{(dir / "saved.log").string(), 1});
        window.run_command(kCmdSave);
    }
    MainWindow window(dir / "q.HIS", "", &host);
    QMenu* recent = window.recent_files_menu();
    emit recent->aboutToShow();
    QStringList entries;
    for (QAction* a : recent->actions()) entries << a->text();
    EXPECT_EQ(entries, (QStringList{"&1 saved.log", "&2 second.log", "&3 first.log"}));
    EXPECT_EQ(recent->actions().at(2)->toolTip().toStdString(), (dir / "first.log").string());

    recent->actions().at(2)->trigger();
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    EXPECT_EQ(window.status_line()->text(), "Loaded first.log");
    const std::span<const uint8_t> shown = window.state().document.bytes();
    EXPECT_EQ(std::string(shown.begin(), shown.end()), "first\r\n");

    std::filesystem::remove(dir / "second.log");
    emit recent->aboutToShow();
    recent->actions().at(2)->trigger();  // second.log, now third
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("Not Found"), std::string::npos);
    EXPECT_EQ(WindowMemory().recent_files().size(), 2);
    EXPECT_EQ(window.status_line()->text(), "Loaded first.log");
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
