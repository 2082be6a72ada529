/*
 * Runs the main window's commands against a HeadlessHost, which stands in for dialogs, printing
 * and the clipboard, and counts what each command asked of it. The fixture loads a small plot or a
 * text line the way a capture would. Modal dialogs are answered by closures queued with
 * answer_next_dialog before the command runs. Each test checks what the command leaves behind:
 * host counters, clipboard entries, files written, stored settings and the busy flag.
 */
#include "app/about_dialog.h"
#include "link/link_session.h"
#include "app/commands.h"
#include "app/setup_dialog.h"
#include "app/copy_dialog.h"
#include "app/document_view.h"
#include "app/interface_dialog.h"
#include "app/main_window.h"
#include "app/quick_popup.h"
#include "core/headless_host.h"
#include "program/display_document.h"
#include "support/temp_dir.h"
#include "dialog_driver.h"

#include "build_config.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QCursor>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace quelix {
namespace {

// Members are built in declaration order, so dir and host already exist when window is built from
// them.
struct Commands : ::testing::Test {
    test::TempDir dir;
    HeadlessHost host;
    MainWindow window{dir / "q.HIS", "", &host};

    // A small plot drawn as a capture would draw it: the copy command draws
    // the document again afterwards.
    void show_graphics_document() {
        const std::string_view plot = "IN;SP1;PU0,0;PD4000,3000;PU;";
        window.state().document.assign(std::vector<uint8_t>(plot.begin(), plot.end()));
        window.state().settings.capture_type = kCapturePlot;
        display_document(window.state());
        // Without a drawn metafile, the graphics copy and save checks would have nothing to
        // compare against.
        ASSERT_FALSE(window.state().display.metafile.empty());
        window.state().document_type = kCapturePlot;
        window.enable_document_commands();
    }
    void show_text_document() {
        TextView& view = window.state().text_view;
        // One black line, completed by new_line, so the text view has a full line to print or
        // copy.
        view.append_text("Freq 1.0", kTextBlack);
        view.new_line();
        window.state().document.assign({'x'});
        // A one-byte document with type 25. The print test below takes this as a text document.
        window.state().document_type = 25;
        window.enable_document_commands();
    }
    void show_and_activate() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

TEST_F(Commands, GreyedAcceleratorsDoNothingAndEnabledOnesRun) {
    show_and_activate();
    host.printer.path = dir / "out.pdf";
    // Pressed before any document is shown, so Print is greyed out and no print dialog opens.
    QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(host.print_dialogs, 0);
    show_graphics_document();
    // The same key after the plot is shown opens one print dialog and sends one job.
    QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(host.print_dialogs, 1);
    EXPECT_EQ(host.print_jobs.size(), 1u);
    EXPECT_EQ(window.state().busy, 0);
}

TEST_F(Commands, PrintChoosesTextOrGraphicsPrintingByDocumentType) {
    host.printer.path = dir / "text.pdf";
    show_text_document();
    window.run_command(kCmdPrint);
    EXPECT_EQ(host.print_dialogs, 1);
    EXPECT_EQ(host.print_jobs, std::vector<std::string>{"MarloxDoc"});
    // The text print must have written a non-empty file at the host's printer path.
    EXPECT_GT(std::filesystem::file_size(host.printer.path), 0u);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(window.state().busy, 0);
}

TEST_F(Commands, CommandsAreIgnoredWhileBusy) {
    show_graphics_document();
    host.printer.path = dir / "out.pdf";
    // While busy is 1, none of the three commands reaches the host. After it is cleared, Printer
    // Setup runs once.
    window.state().busy = 1;
    for (int command : {kCmdPrint, kCmdPrinterSetup, kCmdCopy}) window.run_command(command);
    EXPECT_EQ(host.print_dialogs, 0);
    EXPECT_EQ(host.printer_setups, 0);
    window.state().busy = 0;
    window.run_command(kCmdPrinterSetup);
    EXPECT_EQ(host.printer_setups, 1);
}

TEST_F(Commands, GraphicsCopyDialogRemembersTheChoice) {
    show_graphics_document();
    // The stored choice, which the dialog is expected to open on.
    window.state().settings.graphics_copy_format = 64;
    int started_on = 0;
    test::answer_next_dialog<CopyDialog>([&](CopyDialog& d) {
        started_on = d.checked();
        EXPECT_EQ(d.objectName(), "quelixclipboard1");
        // Choosing 63 stores 63 and yields one picture whose emf is empty.
        d.choices()->button(63)->click();
        d.accept();
    });
    window.run_command(kCmdCopy);
    EXPECT_EQ(started_on, 64);
    EXPECT_EQ(window.state().settings.graphics_copy_format, 63);
    ASSERT_EQ(host.clipboard_pictures.size(), 1u);
    EXPECT_TRUE(host.clipboard_pictures[0].emf.empty());

    test::answer_next_dialog<CopyDialog>([&](CopyDialog& d) {
        started_on = d.checked();
        // The dialog now opens on 63. Choosing 64 yields a picture whose emf equals the displayed
        // metafile.
        d.choices()->button(64)->click();
        d.accept();
    });
    window.run_command(kCmdCopy);
    EXPECT_EQ(started_on, 63);
    ASSERT_EQ(host.clipboard_pictures.size(), 2u);
    EXPECT_EQ(host.clipboard_pictures[1].emf, window.state().display.metafile);

    // A rejected dialog adds no picture.
    test::answer_next_dialog<CopyDialog>([](CopyDialog& d) { d.reject(); });
    window.run_command(kCmdCopy);
    EXPECT_EQ(host.clipboard_pictures.size(), 2u);
}

TEST_F(Commands, TextCopyDialogExportsAsChosen) {
    show_text_document();
    test::answer_next_dialog<CopyDialog>([](CopyDialog& d) {
        EXPECT_EQ(d.objectName(), "quelixclipboard");
        EXPECT_EQ(d.choices()->button(61)->text(), "Text");
        EXPECT_EQ(d.choices()->button(62)->text(), "Excel Format");
        // Choosing button 62 must be remembered in text_copy_format.
        d.choices()->button(62)->click();
        d.accept();
    });
    window.run_command(kCmdCopy);
    EXPECT_EQ(window.state().settings.text_copy_format, 62);
    ASSERT_EQ(host.clipboard_texts.size(), 1u);
}

// Chosen with the mouse, the dialog opens 2 pixels right of and below the
// click; chosen with the keyboard, at the entry's middle.
TEST_F(Commands, CopyDialogOpensAtThePopupsChoicePoint) {
    show_and_activate();
    show_graphics_document();
    for (bool by_mouse : {true, false}) {
        SCOPED_TRACE(by_mouse);
        // Opens the popup at a fixed global point; each pass chooses Copy from it.
        window.toggle_popup(window.mapToGlobal(QPoint(50, 60)));
        QuickPopup* popup = window.popup();
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        QPoint dialog_at;
        test::answer_next_dialog<CopyDialog>([&](CopyDialog& d) {
            dialog_at = d.pos();
            d.reject();
        });
        const QRect entry = popup->actionGeometry(popup->entry(kCmdCopy));
        QPoint chosen_at = popup->mapToGlobal(entry.center());
        if (by_mouse) {
            // A click 7 and 3 pixels into the entry, with the cursor moved to the same spot. The
            // dialog must open 2 pixels right of and below that point.
            const QPoint local = entry.topLeft() + QPoint(7, 3);
            chosen_at = popup->mapToGlobal(local);
            QCursor::setPos(chosen_at);
            QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, local);
        } else {
            // The cursor is parked away from the entry, so the dialog can only follow the entry's
            // centre.
            QCursor::setPos(window.mapToGlobal(QPoint(5, 5)));
            popup->setActiveAction(popup->entry(kCmdCopy));
            QTest::keyClick(popup, Qt::Key_Return);
        }
        EXPECT_EQ(dialog_at, chosen_at + QPoint(2, 2));
        // The placement is taken once, so nothing is left for the next dialog.
        EXPECT_FALSE(window.take_placement().has_value());
    }
}

// Merged traces take pens in turn; turning merging off in Setup starts the
// next merge from the first pen again, and leaving it on keeps the turn.
TEST_F(Commands, SetupRestartsTheTracePensWhenMergingIsTurnedOff) {
    for (bool keep_merging : {true, false}) {
        window.state().settings.multiple_hpgl_traces = 1;
        // Counter preset to 5. Unchecking control 52 brings it back to 0; leaving it checked keeps
        // 5.
        window.state().trace_pen_counter = 5;
        test::answer_next_dialog<SetupDialog>([&](SetupDialog& d) {
            d.control(52)->setChecked(keep_merging);
            d.accept();
        });
        window.run_command(kCmdSetup);
        EXPECT_EQ(window.state().trace_pen_counter, keep_merging ? 5 : 0) << keep_merging;
    }
}

TEST_F(Commands, AboutBoxClosesOnlyWithOk) {
    int labels = 0;
    bool stayed_after_escape = false;
    bool icon_shown = false;
    QString caption;
    test::answer_next_dialog<AboutDialog>([&](AboutDialog& d) {
        caption = d.windowTitle();
        labels = static_cast<int>(d.findChildren<QLabel*>().size());
        const auto* icon = d.findChild<QLabel*>(QStringLiteral("quelixicon"));
        icon_shown = icon != nullptr && !icon->pixmap().isNull();
        // Neither Escape nor close() hides the dialog; only the OK button ends it.
        QTest::keyClick(&d, Qt::Key_Escape);
        d.close();
        stayed_after_escape = d.isVisible();
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    window.run_command(kCmdAbout);
    EXPECT_EQ(caption, QStringLiteral("About " QUELIX_FILE_DESCRIPTION));
    // Four labels are found, and the one named quelixicon must hold a pixmap.
    EXPECT_EQ(labels, 4);  // the icon and three lines
    EXPECT_TRUE(stayed_after_escape);
    EXPECT_TRUE(icon_shown);
}

// Copying as a metafile draws the document again; Save as EMF afterwards
// still writes the metafile shown.
TEST_F(Commands, SaveAsEmfAfterCopyingAsMetafile) {
    show_graphics_document();
    window.state().settings.graphics_copy_format = 64;
    // Accepted on the stored format 64, which yields a picture carrying the metafile.
    test::answer_next_dialog<CopyDialog>([](CopyDialog& d) { d.accept(); });
    window.run_command(kCmdCopy);
    ASSERT_EQ(host.clipboard_pictures.size(), 1u);
    ASSERT_FALSE(window.state().display.metafile.empty());
    // A queued file dialog answer: the target path and the number 5. The saved file must equal the
    // displayed metafile byte for byte.
    host.file_answers.push_back(FileDialogAnswer{(dir / "after copy.emf").string(), 5});
    window.run_command(kCmdSave);
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    EXPECT_EQ(test::read_file(dir / "after copy.emf"), window.state().display.metafile);
    EXPECT_EQ(host.clipboard_pictures[0].emf, window.state().display.metafile);
}

TEST_F(Commands, InterfaceSwitchFromTcpToUsbSwitchesTheLibraries) {
    // The link fields are preset so that the dialog's switch to button 76 can be seen changing
    // link_kind and clearing winsock_started.
    window.state().settings.protocol = 74;
    window.state().link.link_kind = 2;
    window.state().link.winsock_started = 1;
    test::answer_next_dialog<InterfaceDialog>([](InterfaceDialog& d) {
        d.protocol_button(76)->click();
        d.accept();
    });
    window.run_command(kCmdInterface);
    EXPECT_EQ(window.state().settings.protocol, 76);
    EXPECT_EQ(window.state().link.link_kind, 1);
    EXPECT_EQ(window.state().link.winsock_started, 0);
}

}  // namespace
}  // namespace quelix
