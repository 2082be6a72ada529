// Files dropped onto the window load as Load does; several files only merge
// plots as traces, and only with multiple traces on.
#include "app/dropped_files.h"
#include "app/main_window.h"
#include "core/headless_host.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace quelix {
namespace {

// Copies the text's bytes through the shared helper, so the file holds exactly the characters
// compared later.
void write_text(const std::filesystem::path& path, std::string_view text) {
    test::write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// The URLs keep the given order, and the drop tests rely on it.
QList<QUrl> local_urls(const std::vector<std::filesystem::path>& files) {
    QList<QUrl> urls;
    for (const auto& file : files) urls << QUrl::fromLocalFile(QString::fromStdString(file.string()));
    return urls;
}

// Offers the drag, drops it when it was taken, and lets the load run.
bool drag_and_drop(MainWindow& window, const QList<QUrl>& urls) {
    // Both events point at this data, so it must outlive both sendEvent calls.
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(50, 80), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Events start accepted, so clearing the flag first makes isAccepted report only the window's
    // answer.
    enter.ignore();
    QCoreApplication::sendEvent(&window, &enter);
    // A refused drag ends here with no drop, as happens when the window system sends one.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(50, 80), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    // Runs events posted while the drop was handled, so the caller reads the state after the load.
    QCoreApplication::processEvents();
    return true;
}

TEST(FileDrop, LoadsAsLoadDoes) {
    const std::string first = "IN;SP1;PU0,0;PD100,100;SP2;PU0,0;PD200,50;SC;IW;PU0,0;SP;";
    const std::string second = "IN;SP1;PU0,0;SP2;PU10,10;PD300,80;SC;IW;PU0,0;SP;";
    // The expected merge keeps the first file up to PD200,50;, adds BA0;, then the second file's
    // PU10,10;PD300,80;, and ends with the first file's SC;IW;PU0,0;SP;.
    const std::string merged = "IN;SP1;PU0,0;PD100,100;SP2;PU0,0;PD200,50;BA0;PU10,10;PD300,80;SC;IW;PU0,0;SP;";
    test::TempDir dir;
    write_text(dir / "a.hgl", first);
    write_text(dir / "b.hgl", second);
    // The CRLF ending must come through byte for byte.
    write_text(dir / "log.txt", "Service log\r\n");
    struct Case {
        const char* name;
        QList<QUrl> urls;
        bool multiple_traces;
        bool busy;
        bool taken;
        uint16_t type;
        std::string shown;
    };
    const Case cases[] = {
        {"one text file", local_urls({dir / "log.txt"}), false, false, true, kCaptureServiceLog, "Service log\r\n"},
        {"one plot file", local_urls({dir / "a.hgl"}), false, false, true, kCapturePlot, first},
        {"two plots, merged", local_urls({dir / "a.hgl", dir / "b.hgl"}), true, false, true, kCapturePlot, merged},
        {"two plots without merging", local_urls({dir / "a.hgl", dir / "b.hgl"}), false, false, false, 0, ""},
        {"a remote file", {QUrl("http://127.0.0.1/a.hgl")}, false, false, false, 0, ""},
        {"while a command runs", local_urls({dir / "a.hgl"}), false, true, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessHost host;
        MainWindow window(dir / "q.HIS", "", &host);
        window.state().settings.multiple_hpgl_traces = c.multiple_traces;
        // A busy window refuses the drag outright, so no document appears.
        window.state().busy = c.busy;
        EXPECT_EQ(drag_and_drop(window, c.urls), c.taken);
        // The streamed front() runs only when the check fails, that is, only when messages is not
        // empty.
        EXPECT_TRUE(host.messages.empty()) << host.messages.front();
        EXPECT_TRUE(host.file_dialogs.empty());
        EXPECT_EQ(window.state().document_type, c.type);
        const std::span<const uint8_t> shown = window.state().document.bytes();
        EXPECT_EQ(std::string(shown.begin(), shown.end()), c.shown);
        // A document is present exactly when the drop was taken.
        EXPECT_EQ(window.state().document_present, c.taken ? 1 : 0);
    }
}

// The first file that does not load ends the drop with its message and
// leaves no document, as a failed Load does.
TEST(FileDrop, StopsAtTheFirstFileThatDoesNotLoad) {
    test::TempDir dir;
    write_text(dir / "a.hgl", "IN;SP1;PU0,0;PD100,100;SP2;PU0,0;PD200,50;SC;IW;PU0,0;SP;");
    write_text(dir / "bad.png", "not a picture");
    HeadlessHost host;
    MainWindow window(dir / "q.HIS", "", &host);
    window.state().settings.multiple_hpgl_traces = 1;
    // The bad file comes first, so a.hgl is never loaded.
    ASSERT_TRUE(drag_and_drop(window, local_urls({dir / "bad.png", dir / "a.hgl"})));
    // Exactly one message: the drop stopped at the PNG.
    EXPECT_EQ(host.messages, std::vector<std::string>{"Corrupt PNG File"});
    EXPECT_EQ(window.state().document_present, 0);
    EXPECT_EQ(window.state().document_type, 0);
}

}  // namespace
}  // namespace quelix
