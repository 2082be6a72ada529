/*
 * Builds the real MainWindow on settings files in temporary directories and checks its title,
 * placement and remembered geometry, the settings written on teardown, shortcuts, greyed commands,
 * aborting during a link wait and the VISA library loaded at start. fit_rect is tested on bare
 * rectangles. Tests that check geometry delete the window memory file first, so a geometry saved
 * earlier cannot change the size they expect. Each window is destroyed at the end of its scope,
 * which is when settings and geometry are written.
 */
#include "app/main_window.h"
#include "app/screen_fit.h"
#include "app/window_memory.h"
#include "link/link_session.h"
#include "core/headless_host.h"
#include "support/temp_dir.h"

#include "build_config.h"

#include <QTest>

#include <gtest/gtest.h>

namespace quelix {
namespace {

// The described place and size, moved or cut only as far as the screen
// needs (the test screen is 800 x 600).
TEST(MainWindow, OpensWithTitleAndSizeAndSavesSettingsOnTeardown) {
    test::TempDir dir;
    const auto path = dir / "quelix.HIS";
    // Without a remembered geometry the window opens at its described 650 x 525.
    std::filesystem::remove(window_memory_file().toStdString());
    {
        MainWindow window(path, "");
        EXPECT_EQ(window.windowTitle().toStdString(),
                  std::string(QUELIX_FILE_DESCRIPTION) + " " + QUELIX_PRODUCT_VERSION);
        EXPECT_EQ(window.geometry().size(), QSize(650, 525));
        EXPECT_EQ(window.pos().x(), 100);
        EXPECT_TRUE(available_screen_area(window).contains(QRect(window.pos(), QSize(650, 525))));
        window.state().settings.gpib_address = 11;
        // Nothing is written while the window is open; the file appears only after the window's
        // scope ends.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    Settings s = start_settings();
    // A return of 1 means the file written on teardown was read back.
    ASSERT_EQ(load_settings(s, path), 1);
    EXPECT_EQ(s.gpib_address, 11);
}

// Geometry goes to the user's configuration directory, not into the
// settings file, and the next window opens where the last one was.
TEST(MainWindow, RemembersItsGeometryOutsideTheSettingsFile) {
    test::TempDir dir;
    std::filesystem::remove(window_memory_file().toStdString());
    // This rectangle fits the 800 x 600 test screen, so fitting leaves it exactly as set.
    const QRect moved(120, 140, 500, 380);
    {
        MainWindow window(dir / "q.HIS", "");
        window.setGeometry(moved);
    }
    EXPECT_TRUE(std::filesystem::exists(window_memory_file().toStdString()));
    MainWindow window(dir / "q.HIS", "");
    EXPECT_EQ(window.geometry(), moved);
}

// Cut to the screen and moved onto it; a window that fits stays as it is.
TEST(ScreenFit, WindowsAreCutAndMovedOntoTheScreen) {
    struct Case {
        QRect wanted, available, expected;
    };
    // The second case traces: 525 is cut to 480, and y moves from 100 to 20 so that the window
    // ends at 500; x stays 100 because 100 + 650 fits in 800. In the third, 700 + 300 overruns
    // 800, so x becomes 500. The fourth case moves a window above and left of the screen to 0,0,
    // and the fifth cuts one larger than the screen to the screen's size at its origin.
    const Case cases[] = {
        {{100, 100, 650, 525}, {0, 0, 1600, 1000}, {100, 100, 650, 525}},
        // A scale factor of 2 on 1600 x 1000: 800 x 500 device independent
        // pixels, less a title bar.
        {{100, 100, 650, 525}, {0, 20, 800, 480}, {100, 20, 650, 480}},
        {{700, 100, 300, 200}, {0, 0, 800, 600}, {500, 100, 300, 200}},
        {{-50, -10, 300, 200}, {0, 0, 800, 600}, {0, 0, 300, 200}},
        {{10, 10, 2000, 2000}, {100, 50, 800, 600}, {100, 50, 800, 600}},
    };
    // The x value streamed here tells which case failed.
    for (const Case& c : cases) EXPECT_EQ(fit_rect(c.wanted, c.available), c.expected) << c.wanted.x();
}

TEST(MainWindow, Hs488FlagFollowsStoredLength) {
    test::TempDir dir;
    Settings stored = start_settings();
    stored.hs488_metres = 0;
    stored.protocol = 74;
    // The settings are saved before the window exists, so the window starts from them.
    save_settings(stored, dir / "q.HIS");
    MainWindow window(dir / "q.HIS", "");
    // A stored length of 0 gives a flag of 0, and protocol 74 gives link_kind 2.
    EXPECT_EQ(window.state().link.hs488_use_flag, 0);
    EXPECT_EQ(window.state().link.link_kind, 2);
}

}  // namespace
}  // namespace quelix

#include "app/commands.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>

namespace quelix {
namespace {

// The described accelerators, and the desktop's usual keys besides.
TEST(MainWindow, Shortcuts) {
    test::TempDir dir;
    MainWindow window(dir / "q.HIS", "");
    struct Case {
        int command;
        QList<QKeySequence> keys;
    };
    const Case cases[] = {
        {kCmdCapture, {QKeySequence("Ctrl+C")}},
        {kCmdLoad, {QKeySequence("Ctrl+L"), QKeySequence("Ctrl+O")}},
        {kCmdSave, {QKeySequence("Ctrl+S")}},
        {kCmdPrint, {QKeySequence("Ctrl+P")}},
        {kCmdExit, {QKeySequence("Ctrl+Q")}},
        {kCmdHelp, {QKeySequence("F1")}},
    };
    // QList comparison depends on order, so Ctrl+L must come before Ctrl+O for Load.
    for (const Case& c : cases) EXPECT_EQ(window.action(c.command)->shortcuts(), c.keys) << c.command;
}

// Help without a guide to open says so.
TEST(MainWindow, HelpWithoutAGuideSaysSo) {
    test::TempDir dir;
    HeadlessHost host;
    MainWindow window(dir / "q.HIS", "", &host);
    window.show();
    window.activateWindow();
    // The F1 shortcut fires only in the active window, so the key press waits for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F1);
    EXPECT_EQ(host.messages,
              std::vector<std::string>{"No user guide (QUELIX.html or QUELIX.TXT) was found beside the program"});
}

TEST(MainWindow, DocumentCommandsGreyedUntilDocument) {
    test::TempDir dir;
    MainWindow window(dir / "q.HIS", "");
    for (int c : {kCmdSave, kCmdCopy, kCmdPrint}) EXPECT_FALSE(window.action(c)->isEnabled()) << c;
    EXPECT_TRUE(window.action(kCmdCapture)->isEnabled());
    EXPECT_EQ(window.action(kCmdCapture)->shortcut(), QKeySequence("Ctrl+C"));
    EXPECT_EQ(window.action(kCmdSave)->shortcut(), QKeySequence("Ctrl+S"));
    // Enabling also marks a document as present.
    window.enable_document_commands();
    EXPECT_TRUE(window.action(kCmdSave)->isEnabled());
    EXPECT_EQ(window.state().document_present, 1);
}

TEST(MainWindow, EscapeAndCloseDuringLinkWaitOnlyAbort) {
    test::TempDir dir;
    MainWindow window(dir / "q.HIS", "");
    window.show();
    window.state().link.link_wait = 1;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &escape);
    EXPECT_EQ(window.state().link.abort_request, 1);
    // Cleared so the check below shows that close() itself asked for the abort.
    window.state().link.abort_request = 0;
    // While link_wait is set, closing is refused and only requests an abort.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.state().link.abort_request, 1);
    window.state().link.link_wait = 0;
    EXPECT_TRUE(window.close());
}

TEST(MainWindow, NamedVisaLibraryIsTheOneLoadedAtStart) {
    test::TempDir dir;
    Settings stored = start_settings();
    stored.protocol = kProtocolVxi11;
    save_settings(stored, dir / "q.HIS");
    HeadlessHost host;
    DriverLibraryOptions drivers;
    // The library path does not exist, so loading it at construction fails and the message
    // appears.
    drivers.visa_library = (dir / "no-such-visa.so").string();
    MainWindow window(dir / "q.HIS", "", &host, drivers);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Can't load the VISA DLL"});
}

}  // namespace
}  // namespace quelix
