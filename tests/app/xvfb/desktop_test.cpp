// The window on a real X server, driven by real input events from xdotool:
// the popup, a long text's scroll bar and a capture from quelix-sim.
#include "app/document_view.h"
#include "app/main_window.h"
#include "app/quick_popup.h"
#include "core/headless_host.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "desktop_environment.h"
#include "sim_settings.h"

#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace quelix {
namespace {

constexpr int kWaitMs = 10000;

// Runs xdotool, keeping the window's events flowing meanwhile.
void xdotool(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(process.waitForStarted(kWaitMs)) << "xdotool is missing; scripts/install-deps installs it";
    // The event loop may notice the end first; then waiting says false.
    while (process.state() != QProcess::NotRunning)
        if (!process.waitForFinished(10)) QCoreApplication::processEvents();
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

void click(QPoint global, int button) {
    xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y()), "click",
             QString::number(button)});
}

// Pixels that are not white.
int ink(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return count;
}

// What the X server shows of `widget`, read back from the server.
QImage on_screen(QWidget& window, QWidget& widget) {
    const QPoint at = widget.mapTo(&window, QPoint(0, 0));
    return window.screen()->grabWindow(window.winId(), at.x(), at.y(), widget.width(), widget.height()).toImage();
}

struct RealX : ::testing::Test {
    test::TempDir dir;
    HeadlessHost host;

    void SetUp() override {
        if (!test::DesktopEnvironment::skip_reason().empty())
            GTEST_SKIP() << test::DesktopEnvironment::skip_reason();
    }

    // Shows the window and gives it the keyboard with a click.
    void bring_up(MainWindow& window) {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        click(client(window)->mapToGlobal(QPoint(300, 300)), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isActiveWindow(); }, kWaitMs));
    }

    static QWidget* client(MainWindow& window) { return window.document_view()->viewport(); }

    static QuickPopup* open_popup(MainWindow& window, QPoint global) {
        click(global, 3);
        if (!QTest::qWaitFor([&] { return window.popup_open(); }, kWaitMs)) return nullptr;
        return window.findChild<QuickPopup*>();
    }
};

// A press beside the popup at the height of its Load row, a second right
// click, or Escape: the popup closes and no row runs (Load would ask for a
// file, and every other row opens a dialog).
TEST_F(RealX, PopupRunsNothingForAPressOutsideIt) {
    MainWindow window(dir / "q.HIS", "", &host);
    bring_up(window);
    const QPoint at = client(window)->mapToGlobal(QPoint(60, 40));
    struct Case {
        const char* name;
        int button;  // 0: the Escape key
    };
    const Case cases[] = {{"left press 450 px to the right", 1}, {"second right click", 3}, {"Escape", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuickPopup* popup = open_popup(window, at);
        ASSERT_NE(popup, nullptr);
        const int load_row_y = popup->mapToGlobal(QPoint(0, static_cast<int>(10 * popup->unit_pixels()))).y();
        if (c.button == 0) xdotool({"key", "Escape"});
        else click(QPoint(at.x() + 450, load_row_y), c.button);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.popup_open(); }, kWaitMs));
        QTest::qWait(200);  // a command run by mistake, or a popup opened again, would show by now
        EXPECT_FALSE(window.popup_open());
        EXPECT_TRUE(host.file_dialogs.empty());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// Loaded through the popup's Load row: the vertical bar is on the screen at
// once, and the mouse wheel scrolls the text.
TEST_F(RealX, LongTextShowsItsScrollBar) {
    std::string text;
    for (int i = 1; i <= 420; ++i) text += "Line " + std::to_string(i) + "  1.000000E+09  -3.2500E+00\r\n";
    test::write_file(dir / "long.dat", std::vector<uint8_t>(text.begin(), text.end()));
    host.file_answers.push_back(FileDialogAnswer{(dir / "long.dat").string(), 1});
    MainWindow window(dir / "q.HIS", "", &host);
    bring_up(window);
    QuickPopup* popup = open_popup(window, client(window)->mapToGlobal(QPoint(60, 40)));
    ASSERT_NE(popup, nullptr);
    click(popup->mapToGlobal(QPoint(20, static_cast<int>(10 * popup->unit_pixels()))), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.state().document_present != 0; }, kWaitMs));
    QScrollBar* bar = window.document_view()->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible(); }, kWaitMs));
    QTest::qWait(100);
    EXPECT_GT(ink(on_screen(window, *bar)), 0);
    EXPECT_GT(ink(on_screen(window, *client(window))), 1000);

    click(client(window)->mapToGlobal(QPoint(200, 200)), 5);  // wheel down
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.state().text_view.vertical_position() > 0; }, kWaitMs));
}

// Ctrl+C on the desktop host captures the simulator's screen, and the
// picture reaches the X server.
TEST_F(RealX, CaptureFromTheSimulatorHasInk) {
    test::SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    MainWindow window(test::sim_settings(dir, sim.tcp_port(), kCaptureBitmap), "");
    bring_up(window);
    // A message box would hold the capture: close it and fail instead.
    QTimer watchdog;
    watchdog.setInterval(100);
    std::string modal;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            modal = box->windowTitle().toStdString();
            box->close();
        }
    });
    watchdog.start();
    xdotool({"key", "ctrl+c"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.state().document_present != 0; }, 3 * kWaitMs));
    EXPECT_EQ(modal, "");
    QTest::qWait(100);
    EXPECT_GT(ink(on_screen(window, *client(window))), 5000);
}

}  // namespace
}  // namespace quelix
