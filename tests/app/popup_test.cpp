// The quick-command popup on the real window: rows run only for a press
// inside, any other press or Escape closes it, and the window stays usable.
#include "app/document_view.h"
#include "app/main_window.h"
#include "app/quick_popup.h"
#include "core/headless_host.h"
#include "support/temp_dir.h"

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
    QuickPopup* popup = nullptr;
    // Where the popup opened, in the client area.
    const QPoint opened_at{60, 40};

    void SetUp() override {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        client = window.document_view()->viewport();
        QTest::mousePress(client, Qt::RightButton, Qt::NoModifier, opened_at);
        ASSERT_TRUE(window.popup_open());
        popup = window.findChild<QuickPopup*>();
        ASSERT_NE(popup, nullptr);
    }

    // The client-area point `dx` pixels right of the popup's Load row.
    QPoint beside_load_row(int dx) const {
        return opened_at + QPoint(dx, static_cast<int>(10 * popup->unit_pixels()));
    }
};

// The Load row would ask for a file: no file dialog means no row ran.
TEST_F(PopupTest, PressesOutsideCloseItWithoutRunningARow) {
    struct Case {
        const char* name;
        Qt::MouseButton button;
        bool on_menu_bar;
    };
    const Case cases[] = {
        {"left press beside the Load row", Qt::LeftButton, false},
        {"second right click beside the Load row", Qt::RightButton, false},
        {"left press on the menu bar", Qt::LeftButton, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!window.popup_open()) QTest::mousePress(client, Qt::RightButton, Qt::NoModifier, opened_at);
        ASSERT_TRUE(window.popup_open());
        popup = window.findChild<QuickPopup*>();
        if (c.on_menu_bar) QTest::mousePress(window.menuBar(), c.button, Qt::NoModifier, QPoint(400, 5));
        else QTest::mousePress(client, c.button, Qt::NoModifier, beside_load_row(450));
        QTest::mouseRelease(c.on_menu_bar ? static_cast<QWidget*>(window.menuBar()) : client, c.button);
        EXPECT_FALSE(window.popup_open());
        EXPECT_TRUE(host.file_dialogs.empty());
    }
}

TEST_F(PopupTest, EscapeClosesIt) {
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.popup_open());
    EXPECT_TRUE(host.file_dialogs.empty());
}

// A press on the row itself runs it; a right click then opens a new popup.
TEST_F(PopupTest, PressOnARowRunsIt) {
    QTest::mousePress(popup, Qt::LeftButton, Qt::NoModifier, QPoint(20, static_cast<int>(10 * popup->unit_pixels())));
    EXPECT_FALSE(window.popup_open());
    EXPECT_EQ(host.file_dialogs.size(), 1u);
    QTest::mousePress(client, Qt::RightButton, Qt::NoModifier, opened_at);
    EXPECT_TRUE(window.popup_open());
}

}  // namespace
}  // namespace quelix
