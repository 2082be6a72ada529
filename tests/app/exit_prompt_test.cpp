// Closing the window with a capture or merged plot that no file holds asks
// first: Save, Discard or Cancel. A document loaded or saved closes quietly.
#include "app/commands.h"
#include "app/main_window.h"
#include "core/headless_host.h"
#include "support/temp_dir.h"
#include "dialog_driver.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace quelix {
namespace {

// Each test builds its own MainWindow over this temp dir; the HeadlessHost's queued file answers
// stand in for file dialogs, one answer used per dialog opened.
struct ExitPrompt : ::testing::Test {
    test::TempDir dir;
    HeadlessHost host;

    // Both plot files draw with pen 2 to a point whose text includes the file name's first letter,
    // so a.hgl and b.hgl differ.
    void SetUp() override {
        for (const char* name : {"a.hgl", "b.hgl"}) {
            const std::string plot = std::string("IN;SP1;PU0,0;SP2;PD100,") + name[0] + "0;SC;IW;PU0,0;SP;";
            test::write_file(dir / name, std::vector<uint8_t>(plot.begin(), plot.end()));
        }
    }

    void load(MainWindow& window, const char* name) {
        // One answer is queued per load, because each kCmdLoad opens one file dialog and uses up
        // the answer at the front.
        host.file_answers.push_back(FileDialogAnswer{(dir / name).string(), 4});
        window.run_command(kCmdLoad);
    }

    // Two plot files merged into one plot, which no file holds.
    void show_merged_plot(MainWindow& window) {
        // With multiple traces on, the second load joins the first plot instead of replacing it,
        // which leaves a plot that no file holds, so unsaved() is true.
        window.state().settings.multiple_hpgl_traces = 1;
        load(window, "a.hgl");
        load(window, "b.hgl");
        ASSERT_TRUE(window.unsaved());
    }
};

// Closes a message box that should not have come, so the test fails
// instead of waiting for ever.
struct NoPromptExpected {
    // Set by the timer callback once a modal message box has appeared.
    bool asked = false;
    QTimer watch;
    NoPromptExpected() {
        // The timer polls every 5 ms, and it fires only while an event loop runs, such as the one
        // inside a modal box's exec, so it can reject the box from within.
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = true;
                box->reject();
            }
        });
        watch.start();
    }
};

TEST_F(ExitPrompt, NothingToLoseClosesAtOnce) {
    // These are the three states with nothing to lose: an empty window, a loaded file, and a
    // merged plot that has since been saved.
    const std::function<void(MainWindow&)> setups[] = {
        [](MainWindow&) {},
        [this](MainWindow& w) { load(w, "a.hgl"); },
        [this](MainWindow& w) {
            show_merged_plot(w);
            host.file_answers.push_back(FileDialogAnswer{(dir / "merged.hgl").string(), 1});
            w.run_command(kCmdSave);
        },
    };
    for (const auto& setup : setups) {
        // The trace shows the index of the setup in the array.
        SCOPED_TRACE(&setup - setups);
        MainWindow window(dir / "q.HIS", "", &host);
        window.show();
        setup(window);
        // The guard is made after setup, so it watches only for a prompt from close; if a box
        // appears, rejecting it also makes close return false.
        NoPromptExpected guard;
        EXPECT_TRUE(window.close());
        EXPECT_FALSE(guard.asked);
    }
}

TEST_F(ExitPrompt, SaveDiscardOrCancel) {
    struct Case {
        const char* name;
        QMessageBox::StandardButton answer;
        bool file_chosen;  // for Save: the save dialog gives a name
        bool closes;
    };
    const Case cases[] = {
        {"cancel", QMessageBox::Cancel, false, false},
        {"discard", QMessageBox::Discard, false, true},
        {"save", QMessageBox::Save, true, true},
        {"save, then cancel the file dialog", QMessageBox::Save, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto saved = dir / (std::string(c.name) + ".hgl");
        MainWindow window(dir / "q.HIS", "", &host);
        window.show();
        show_merged_plot(window);
        // Save then opens a save dialog, so its answer is queued here: a file name, or nullopt to
        // act as a cancelled dialog.
        if (c.answer == QMessageBox::Save) host.file_answers.push_back(
            c.file_chosen ? std::optional(FileDialogAnswer{saved.string(), 1}) : std::nullopt);
        QString text, details;
        QMessageBox::StandardButtons offered;
        // The handler is set before close() because the box is modal and blocks close until it is
        // answered.
        test::answer_next_dialog<QMessageBox>([&](QMessageBox& box) {
            text = box.text();
            details = box.informativeText();
            offered = box.standardButtons();
            box.button(c.answer)->click();
        });
        EXPECT_EQ(window.close(), c.closes);
        EXPECT_EQ(text, "Save changes?");
        EXPECT_EQ(details, "Merged plot has not been saved.");
        EXPECT_EQ(offered, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        EXPECT_EQ(window.isVisible(), !c.closes);
        EXPECT_EQ(std::filesystem::exists(saved), c.file_chosen);
        // The document stays present in every case, even when the window closes.
        EXPECT_TRUE(window.state().document.present());
    }
}

// Ctrl+Q is Exit, and Exit asks as the close button does.
TEST_F(ExitPrompt, CtrlQAsksToo) {
    MainWindow window(dir / "q.HIS", "", &host);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    show_merged_plot(window);
    bool asked = false;
    test::answer_next_dialog<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Cancel)->click(); }, &asked);
    // This waits for the window to be active, so the shortcut reaches it.
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(window.isVisible());
}

}  // namespace
}  // namespace quelix
