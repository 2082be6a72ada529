// The quick-command popup on the real window: a menu whose entries run for
// a click or the keyboard; a press outside it or Escape closes it and runs
// nothing, and the press goes no further.
#include "app/commands.h"
#include "app/document_view.h"
#include "app/main_window.h"
#include "app/quick_popup.h"
#include "core/headless_host.h"
#include "support/temp_dir.h"

#include <QAction>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

namespace quelix {
namespace {

struct PopupTest : ::testing::Test {
    test::TempDir dir;
    HeadlessHost host;
    MainWindow window{dir / "q.HIS", "", &host};
    QWidget* client = nullptr;
    // Where the popup opens, in the client area.
    const QPoint opened_at{60, 40};

    void SetUp() override {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        client = window.document_view()->viewport();
    }

    QuickPopup* open_popup() {
        QTest::mousePress(client, Qt::RightButton, Qt::NoModifier, opened_at);
        if (!window.popup_open()) return nullptr;
        QuickPopup* popup = window.popup();
        return QTest::qWaitForWindowExposed(popup) ? popup : nullptr;
    }

    // A press where the window system would deliver it: to the window under
    // the mouse, with the popup open.
    void press_on_window(QWidget* widget, Qt::MouseButton button, QPoint at) {
        QTest::mousePress(window.windowHandle(), button, Qt::NoModifier, widget->mapTo(&window, at));
        QTest::mouseRelease(window.windowHandle(), button, Qt::NoModifier, widget->mapTo(&window, at));
    }
};

TEST_F(PopupTest, EntriesAndWhichNeedADocument) {
    for (bool with_document : {false, true}) {
        SCOPED_TRACE(with_document);
        if (with_document) window.enable_document_commands();
        QuickPopup* popup = open_popup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->accessibleName(), "Quick commands");
        for (int command : {kCmdCapture, kCmdLoad, kCmdSetup, kCmdInterface})
            EXPECT_TRUE(popup->entry(command)->isEnabled()) << command;
        for (int command : {kCmdSave, kCmdCopy, kCmdPrint})
            EXPECT_EQ(popup->entry(command)->isEnabled(), with_document) << command;
        EXPECT_EQ(popup->entry(kCmdLoad)->text(), "&Load\tCtrl+L");
        QTest::keyClick(popup, Qt::Key_Escape);
        EXPECT_FALSE(window.popup_open());
    }
}

// The Load entry would ask for a file: no file dialog means nothing ran. A
// second right click must not open the popup again.
TEST_F(PopupTest, PressesOutsideCloseItWithoutRunningAnything) {
    struct Case {
        const char* name;
        Qt::MouseButton button;
        bool on_menu_bar;
    };
    const Case cases[] = {
        {"left press beside the popup", Qt::LeftButton, false},
        {"second right click beside the popup", Qt::RightButton, false},
        {"left press on the menu bar", Qt::LeftButton, true},
    };
    window.state().settings.click_to_capture = 1;  // a click reaching the window would capture
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuickPopup* popup = open_popup();
        ASSERT_NE(popup, nullptr);
        const QPoint beside = opened_at + QPoint(popup->width() + 200, 10);
        if (c.on_menu_bar) press_on_window(window.menuBar(), c.button, QPoint(400, 5));
        else press_on_window(client, c.button, beside);
        QTest::qWait(50);
        EXPECT_FALSE(window.popup_open());
        EXPECT_TRUE(host.file_dialogs.empty());
        EXPECT_TRUE(host.messages.empty());  // no capture was tried
    }
}

// A click on an entry runs it; a greyed entry does nothing.
TEST_F(PopupTest, ClickOnAnEntryRunsIt) {
    QuickPopup* popup = open_popup();
    ASSERT_NE(popup, nullptr);
    QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, popup->actionGeometry(popup->entry(kCmdSave)).center());
    EXPECT_TRUE(host.file_dialogs.empty());
    QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, popup->actionGeometry(popup->entry(kCmdLoad)).center());
    EXPECT_FALSE(window.popup_open());
    EXPECT_EQ(host.file_dialogs.size(), 1u);
    EXPECT_NE(open_popup(), nullptr);  // and a right click opens a new one
}

// Down moves to the first entry (Capture), Down again past the separator to
// Load, and Enter runs it.
TEST_F(PopupTest, ArrowKeysAndEnterRunAnEntry) {
    QuickPopup* popup = open_popup();
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(popup, Qt::Key_Down);
    EXPECT_EQ(popup->activeAction(), popup->entry(kCmdCapture));
    QTest::keyClick(popup, Qt::Key_Down);
    EXPECT_EQ(popup->activeAction(), popup->entry(kCmdLoad));
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_FALSE(window.popup_open());
    EXPECT_EQ(host.file_dialogs.size(), 1u);
}

}  // namespace
}  // namespace quelix
