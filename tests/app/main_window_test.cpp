#include "app/main_window.h"
#include "link/link_session.h"
#include "core/headless_host.h"
#include "support/temp_dir.h"

#include "build_config.h"

#include <gtest/gtest.h>

namespace quelix {
namespace {

TEST(MainWindow, OpensWithTitleAndSizeAndSavesSettingsOnTeardown) {
    test::TempDir dir;
    const auto path = dir / "quelix.HIS";
    {
        MainWindow window(path, "");
        EXPECT_EQ(window.windowTitle().toStdString(),
                  std::string(QUELIX_FILE_DESCRIPTION) + " " + QUELIX_PRODUCT_VERSION);
        EXPECT_EQ(window.geometry(), QRect(100, 100, 650, 525));
        window.state().settings.gpib_address = 11;
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    Settings s = start_settings();
    ASSERT_EQ(load_settings(s, path), 1);
    EXPECT_EQ(s.gpib_address, 11);
}

TEST(MainWindow, Hs488FlagFollowsStoredLength) {
    test::TempDir dir;
    Settings stored = start_settings();
    stored.hs488_metres = 0;
    stored.protocol = 74;
    save_settings(stored, dir / "q.HIS");
    MainWindow window(dir / "q.HIS", "");
    EXPECT_EQ(window.state().link.hs488_use_flag, 0);
    EXPECT_EQ(window.state().link.link_kind, 2);
}

}  // namespace
}  // namespace quelix

#include "app/commands.h"
#include "app/quick_popup.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>

namespace quelix {
namespace {

TEST(MainWindow, DocumentCommandsGreyedUntilDocument) {
    test::TempDir dir;
    MainWindow window(dir / "q.HIS", "");
    for (int c : {kCmdSave, kCmdCopy, kCmdPrint}) EXPECT_FALSE(window.action(c)->isEnabled()) << c;
    EXPECT_TRUE(window.action(kCmdCapture)->isEnabled());
    EXPECT_EQ(window.action(kCmdCapture)->shortcut(), QKeySequence("Ctrl+C"));
    EXPECT_EQ(window.action(kCmdSave)->shortcut(), QKeySequence("Ctrl+S"));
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
    window.state().link.abort_request = 0;
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.state().link.abort_request, 1);
    window.state().link.link_wait = 0;
    EXPECT_TRUE(window.close());
}

TEST(QuickPopup, RowsByDialogUnitsWithGaps) {
    struct Case { int units; int command; };
    const Case cases[] = {{5, 0},   {6, 10},  {14, 10}, {15, 0},  {16, 0},  {18, 12}, {26, 12},
                          {30, 18}, {42, 15}, {50, 15}, {54, 40}, {62, 40}, {66, 71}, {74, 71}, {75, 0}};
    for (const Case& c : cases) EXPECT_EQ(popup_row_command(c.units), c.command) << c.units;
}

TEST(MainWindow, NamedVisaLibraryIsTheOneLoadedAtStart) {
    test::TempDir dir;
    Settings stored = start_settings();
    stored.protocol = kProtocolVxi11;
    save_settings(stored, dir / "q.HIS");
    HeadlessHost host;
    DriverLibraryOptions drivers;
    drivers.visa_library = (dir / "no-such-visa.so").string();
    MainWindow window(dir / "q.HIS", "", &host, drivers);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Can't load the VISA DLL"});
}

}  // namespace
}  // namespace quelix
