// The window on a real X server, driven by real input events from xdotool:
// the popup, a long text's scroll bar, a capture from quelix-sim, and the
// ordinary moments that must not cost the user the document shown.
#include "app/commands.h"
#include "app/document_view.h"
#include "app/main_window.h"
#include "app/quick_popup.h"
#include "core/headless_host.h"
#include "link/link_session.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "desktop_environment.h"
#include "dialog_driver.h"
#include "sim_settings.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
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

// A move to where the pointer already is would wait for a motion that
// never comes.
void click(QPoint global, int button) {
    if (QCursor::pos() == global) {
        xdotool({"click", QString::number(button)});
        return;
    }
    xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y()), "click",
             QString::number(button)});
}

void click_on(QWidget& widget) { click(widget.mapToGlobal(widget.rect().center()), 1); }

void key(const char* keys) { xdotool({"key", QString::fromLatin1(keys)}); }

// A dialog takes keys and clicks once it is on the screen with the focus.
void wait_until_active(QWidget& dialog) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isActiveWindow(); }, kWaitMs));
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
        QuickPopup* popup = window.popup();
        return QTest::qWaitForWindowExposed(popup) ? popup : nullptr;
    }

    // The global middle of a popup entry.
    static QPoint entry_point(QuickPopup& popup, int command) {
        return popup.mapToGlobal(popup.actionGeometry(popup.entry(command)).center());
    }

    // What the client area shows on the X server now.
    static int client_ink(MainWindow& window) { return ink(on_screen(window, *client(window))); }

    // A plot with heavy lines, as a file named on the command line loads it.
    std::string plot_file() {
        std::string plot = "IN;SP1;PW2;";
        for (int i = 0; i < 20; ++i) plot += "PU0," + std::to_string(i * 500) + ";PD7000," + std::to_string(i * 500) + ";";
        test::write_file(dir / "plot.hgl", std::vector<uint8_t>(plot.begin(), plot.end()));
        return (dir / "plot.hgl").string();
    }

    // Brings up a window (on the desktop host, so its dialogs and message
    // boxes are real) showing the plot file, with `settings`.
    void bring_up_with_plot(MainWindow& window) {
        bring_up(window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.state().document_present != 0; }, kWaitMs));
        QTest::qWait(100);
        ASSERT_GT(client_ink(window), 5000);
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
    window.state().settings.click_to_capture = 1;  // a left press reaching the window would capture
    const Case cases[] = {{"left press 450 px to the right", 1}, {"second right click", 3}, {"Escape", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuickPopup* popup = open_popup(window, at);
        ASSERT_NE(popup, nullptr);
        const int load_row_y = entry_point(*popup, kCmdLoad).y();
        if (c.button == 0) key("Escape");
        else click(QPoint(at.x() + 450, load_row_y), c.button);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.popup_open(); }, kWaitMs));
        QTest::qWait(200);  // a command run by mistake, or a popup opened again, would show by now
        EXPECT_FALSE(window.popup_open());
        EXPECT_TRUE(host.file_dialogs.empty());
        EXPECT_TRUE(host.messages.empty());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// The popup is a menu: the arrow keys move through it and Enter runs the
// entry (Load, which asks for a file).
TEST_F(RealX, PopupTakesArrowKeysAndEnter) {
    MainWindow window(dir / "q.HIS", "", &host);
    bring_up(window);
    QuickPopup* popup = open_popup(window, client(window)->mapToGlobal(QPoint(60, 40)));
    ASSERT_NE(popup, nullptr);
    key("Down");
    key("Down");
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup->activeAction() == popup->entry(kCmdLoad); }, kWaitMs));
    key("Return");
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.file_dialogs.size() == 1; }, kWaitMs));
    EXPECT_FALSE(window.popup_open());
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
    click(entry_point(*popup, kCmdLoad), 1);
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

// The link is gone (the simulator stopped): Ctrl+C reports it, and the
// plot stays on the screen behind the message and after it.
TEST_F(RealX, FailedCaptureKeepsThePlotShown) {
    int port = 0;
    {
        test::SimProcess sim;
        ASSERT_TRUE(sim.ok()) << sim.error();
        port = sim.tcp_port();
    }
    MainWindow window(test::sim_settings(dir, port, kCapturePlot), plot_file());
    bring_up_with_plot(window);
    std::string message;
    int ink_behind_message = 0;
    test::answer_next_dialog<QMessageBox>([&](QMessageBox& box) {
        wait_until_active(box);
        message = box.text().toStdString();
        ink_behind_message = client_ink(window);
        key("Return");
    });
    key("ctrl+c");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !message.empty() && window.state().busy == 0; }, 3 * kWaitMs));
    EXPECT_NE(message.find("Can't Open An Ethernet Socket"), std::string::npos) << message;
    EXPECT_GT(ink_behind_message, 5000);
    QTest::qWait(100);
    EXPECT_GT(client_ink(window), 5000);
    EXPECT_TRUE(window.action(kCmdSave)->isEnabled());
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("plot.hgl \u2014 Quelix"));
    EXPECT_TRUE(window.status_line()->text().startsWith("Capture failed"));
}

// Escape while the analyser never answers: the capture ends, the plot stays.
TEST_F(RealX, AbortedCaptureKeepsThePlotShown) {
    test::SimProcess sim({"--fault", "stall"});
    ASSERT_TRUE(sim.ok()) << sim.error();
    MainWindow window(test::sim_settings(dir, sim.tcp_port(), kCapturePlot), plot_file());
    bring_up_with_plot(window);
    std::string message;
    QTimer escape_once_waiting;
    escape_once_waiting.setInterval(50);
    QObject::connect(&escape_once_waiting, &QTimer::timeout, [&] {
        if (!window.state().link.link_wait) return;
        escape_once_waiting.stop();
        EXPECT_GT(client_ink(window), 5000);  // still shown while the capture waits
        test::answer_next_dialog<QMessageBox>([&](QMessageBox& box) {
            wait_until_active(box);
            message = box.text().toStdString();
            key("Return");
        });
        key("Escape");
    });
    escape_once_waiting.start();
    key("ctrl+c");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !message.empty() && window.state().busy == 0; }, 3 * kWaitMs));
    EXPECT_NE(message.find("Terminated from keyboard"), std::string::npos) << message;
    QTest::qWait(100);
    EXPECT_GT(client_ink(window), 5000);
    EXPECT_EQ(window.state().document_type, kCapturePlot);
}

// Ctrl+L, then Escape in the file dialog: the plot stays.
TEST_F(RealX, CancelledLoadKeepsThePlotShown) {
    MainWindow window(dir / "q.HIS", plot_file());
    bring_up_with_plot(window);
    bool asked = false;
    test::answer_next_dialog<QFileDialog>(
        [&](QFileDialog& d) {
            wait_until_active(d);
            key("Escape");
        },
        &asked);
    key("ctrl+l");
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked && QApplication::activeModalWidget() == nullptr; }, kWaitMs));
    QTest::qWait(100);
    EXPECT_GT(client_ink(window), 5000);
    EXPECT_TRUE(window.action(kCmdPrint)->isEnabled());
}

// A capture never saved: Ctrl+Q asks; Escape keeps the window, Discard
// closes it.
TEST_F(RealX, ExitAsksAboutAnUnsavedCapture) {
    test::SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    MainWindow window(test::sim_settings(dir, sim.tcp_port(), kCaptureBitmap), "");
    bring_up(window);
    key("ctrl+c");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.state().document_present != 0; }, 3 * kWaitMs));
    for (bool discard : {false, true}) {
        SCOPED_TRACE(discard);
        QString question;
        test::answer_next_dialog<QMessageBox>([&](QMessageBox& box) {
            wait_until_active(box);
            question = box.text();
            if (discard) click_on(*box.button(QMessageBox::Discard));
            else key("Escape");
        });
        bring_up(window);  // without a window manager the focus does not come back by itself
        key("ctrl+q");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !question.isEmpty() && !QApplication::activeModalWidget(); },
                                    kWaitMs));
        EXPECT_EQ(question, "Save changes?");
        QTest::qWait(100);
        EXPECT_EQ(window.isVisible(), !discard);
    }
}

// Ctrl+S, the PNG type chosen first, then "shot1" typed and Enter: the
// file is shot1.png, not a hidden ".pngshot1".
TEST_F(RealX, FileTypeChosenBeforeTheName) {
    test::SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    MainWindow window(test::sim_settings(dir, sim.tcp_port(), kCaptureBitmap), "");
    set_field_text(window.state().settings.last_directory, dir.path().string());
    bring_up(window);
    key("ctrl+c");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.state().document_present != 0; }, 3 * kWaitMs));
    QString box_after_type;
    test::answer_next_dialog<QFileDialog>([&](QFileDialog& d) {
        wait_until_active(d);
        auto* types = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* name_box = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(types && name_box);
        click_on(*types);
        key("Down");
        key("Return");
        ASSERT_TRUE(QTest::qWaitFor([&] { return types->currentIndex() == 1; }, kWaitMs));
        box_after_type = name_box->text();
        click_on(*name_box);
        xdotool({"type", "--delay", "30", "shot1"});
        key("Return");
    });
    key("ctrl+s");
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(dir / "shot1.png"); }, kWaitMs));
    EXPECT_EQ(box_after_type, "");
    EXPECT_FALSE(std::filesystem::exists(dir / ".pngshot1"));
    EXPECT_EQ(window.status_line()->text(), "Saved shot1.png");
}

}  // namespace
}  // namespace quelix
