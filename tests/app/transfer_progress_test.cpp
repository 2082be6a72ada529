// The status-bar progress of a reply: nothing for short replies, a busy
// indicator for a long wait, the bytes received of the announced length
// while a slow block arrives; and on the real window against the simulator,
// with Escape still aborting.
#include "app/commands.h"
#include "app/main_window.h"
#include "app/transfer_progress.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "dialog_driver.h"
#include "sim_settings.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

namespace quelix {
namespace {

struct TransferProgressTest : ::testing::Test {
    QMainWindow window;
    int64_t now = 0;
    bool waiting = false;
    TransferProgress progress{*window.statusBar(), [this] { return waiting; }, [this] { return now; }};

    bool shown() const { return !progress.label()->isHidden() && !progress.bar()->isHidden(); }
    std::string text() const { return progress.label()->text().toStdString(); }
};

TEST_F(TransferProgressTest, ShortRepliesShowNothing) {
    progress.begin();
    waiting = true;
    for (int t = 0; t < kProgressGraceMs; t += 50) {
        now = t;
        progress.tick();
    }
    waiting = false;
    progress.block(0, 100000);
    now += kProgressGraceMs - 1;
    progress.block(60000, 100000);
    progress.block(100000, 100000);
    progress.tick();
    EXPECT_FALSE(shown());
}

TEST_F(TransferProgressTest, LongWaitShowsABusyIndicator) {
    progress.begin();
    waiting = true;
    progress.tick();
    now = kProgressGraceMs;
    progress.tick();
    ASSERT_TRUE(shown());
    EXPECT_EQ(text(), "Waiting for the analyser");
    EXPECT_EQ(progress.bar()->maximum(), 0);  // no length known: busy
    progress.end();
    EXPECT_FALSE(shown());
}

// Waits broken by a reply each start the grace time again.
TEST_F(TransferProgressTest, ShortWaitsInARowShowNothing) {
    progress.begin();
    for (int reply = 0; reply < 5; ++reply) {
        waiting = true;
        progress.tick();
        now += kProgressGraceMs - 50;
        progress.tick();
        waiting = false;
        progress.tick();
    }
    EXPECT_FALSE(shown());
}

TEST_F(TransferProgressTest, SlowBlockShowsTheBytesReceived) {
    progress.begin();
    progress.block(0, 1000);
    now = kProgressGraceMs;
    progress.block(250, 1000);
    ASSERT_TRUE(shown());
    EXPECT_EQ(text(), "Received 250 of 1000 bytes (25%)");
    EXPECT_EQ(progress.bar()->maximum(), 100);
    EXPECT_EQ(progress.bar()->value(), 25);
    // A wait inside the block keeps the count shown.
    waiting = true;
    now += 2 * kProgressGraceMs;
    progress.tick();
    EXPECT_EQ(text(), "Received 250 of 1000 bytes (25%)");
    progress.block(1000, 1000);
    EXPECT_EQ(text(), "Received 1000 of 1000 bytes (100%)");
    // The next block of the same command has its own grace time.
    progress.block(10, 500);
    EXPECT_EQ(text(), "Received 1000 of 1000 bytes (100%)");
}

TEST_F(TransferProgressTest, ProgressOutsideACommandIsIgnored) {
    progress.block(0, 1000);
    now = 10 * kProgressGraceMs;
    progress.block(500, 1000);
    EXPECT_FALSE(shown());
}

// The real window and its desktop host: a data reply that stops half way
// shows its count, one that never comes shows the busy indicator, and in
// both Escape aborts the wait.
TEST(TransferProgressWindow, ShowsWhileTheAnalyserIsSlowAndEscapeStillAborts) {
    struct Case {
        const char* fault;
        std::string shown_prefix;
        bool busy_indicator;
    };
    const Case cases[] = {
        {"truncate", "Received ", false},
        {"stall", "Waiting for the analyser", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        test::SimProcess sim({"--fault", c.fault});
        ASSERT_TRUE(sim.ok()) << sim.error();
        test::TempDir dir;
        MainWindow window(test::sim_settings(dir, sim.tcp_port(), kCaptureBitmap), "");
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        TransferProgress& progress = *window.transfer_progress();
        std::string seen;
        int seen_maximum = -1;
        bool status_line_gave_way = false;
        std::string message;
        bool aborted = false;
        QElapsedTimer since;
        since.start();
        // Escape once the progress shows, or after a while so a missing
        // progress fails the test instead of hanging it.
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (aborted) return;
            const std::string text = progress.label()->text().toStdString();
            const bool showing = !progress.label()->isHidden() && text.starts_with(c.shown_prefix);
            if (!showing && since.elapsed() < 10000) return;
            if (showing) {
                seen = text;
                status_line_gave_way = window.status_line()->isHidden();
                seen_maximum = progress.bar()->maximum();
            }
            aborted = true;
            test::answer_next_dialog<QMessageBox>([&](QMessageBox& box) {
                message = box.text().toStdString();
                box.accept();
            });
            QTest::keyClick(&window, Qt::Key_Escape);
        });
        watch.start();
        window.run_command(kCmdCapture);
        watch.stop();
        EXPECT_FALSE(seen.empty());
        EXPECT_EQ(seen_maximum == 0, c.busy_indicator) << seen;
        EXPECT_TRUE(status_line_gave_way);
        EXPECT_NE(message.find("Terminated from keyboard"), std::string::npos) << message;
        // The status line is back, in place of the progress.
        EXPECT_TRUE(progress.label()->isHidden());
        EXPECT_FALSE(window.status_line()->isHidden());
        EXPECT_TRUE(window.status_line()->text().startsWith("Capture failed"));
    }
}

}  // namespace
}  // namespace quelix
