// The one main window: owns the program state and the desktop host, routes
// every command, keeps the busy flag and turns Escape or a close request
// during a link wait into an abort request. Its title and status line say
// what is shown; closing it with a capture never saved asks first.
#pragma once

#include "app/qt_host.h"
#include "app/quick_popup.h"
#include "app/window_memory.h"
#include "program/program_state.h"
#include "link/gpib_visa_options.h"

#include <QMainWindow>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QMimeData;

namespace quelix {

class DocumentView;
class TransferProgress;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Without a host the window uses its own desktop host; tests hand in a
    // headless one.
    MainWindow(std::filesystem::path settings_path, std::string startup_file, Host* host = nullptr,
               const DriverLibraryOptions& drivers = {});
    ~MainWindow() override;

    ProgramState& state() { return state_; }
    QAction* action(int command) const;
    // Runs a menu command unless another one is running.
    void run_command(int command);

    DocumentView* document_view() const { return view_; }
    TransferProgress* transfer_progress() const { return progress_; }
    const std::string& startup_file() const { return startup_file_; }
    QLabel* status_line() const { return status_line_; }
    QMenu* recent_files_menu() const { return recent_menu_; }
    // A capture or merge that no file holds yet.
    bool unsaved() const { return unsaved_; }

    void enable_document_commands();
    void disable_document_commands();

    bool popup_open() const;
    QuickPopup* popup() const { return popup_; }
    void toggle_popup(QPoint global_position);
    // The next dialog that honours it opens here, then it is cleared.
    std::optional<QPoint> take_placement();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build_menu();
    void fill_recent_files_menu();
    void close_popup();
    // Runs `command` unless another command is running; running out of
    // memory ends it with a message.
    void run_guarded(const std::function<void()>& command);
    void dispatch_command(int command);
    void begin_busy();
    void run_load();
    void run_download();
    // Save with its dialog; true once the file is written.
    bool run_save();
    void load_recent_file(const QString& path);
    // The file named on the command line, once, after the first paint.
    void load_startup_file();
    void place_file_dialog(QWidget& dialog);
    void run_setup();
    void run_interface();
    void run_about();
    void run_help();
    void run_print();
    void print_document(bool with_dialog);
    void run_copy();
    void run_capture();
    bool takes_dropped_files(std::size_t count) const;
    void load_dropped_files(const std::vector<std::filesystem::path>& files);
    void redisplay_document();
    // The ending shared by Load, Download and Capture.
    void finish_document_command(int32_t length);

    // Whether a plot now arriving joins the plot shown.
    bool plot_shown_takes_traces() const;
    void show_document(std::string name, bool unsaved);
    void show_status(const std::string& text);
    void note_loaded_file(const std::string& path, bool plot_was_shown);
    void note_saved_file(const std::string& path);
    void note_capture(int32_t length, bool plot_was_shown);
    // True when the document may go: it is saved, or the user says so.
    bool may_discard_document();

    std::unique_ptr<QtHost> own_host_;
    Host& host_;
    ProgramState state_{host_};
    DocumentView* view_ = nullptr;
    TransferProgress* progress_ = nullptr;
    QLabel* status_line_ = nullptr;
    QMenu* recent_menu_ = nullptr;
    std::filesystem::path settings_path_;
    std::string startup_file_;
    std::map<int, QAction*> actions_;
    QPointer<QuickPopup> popup_;
    std::optional<QPoint> placement_;
    WindowMemory memory_;
    std::string document_name_;
    bool unsaved_ = false;
    bool captured_once_ = false;
};

}  // namespace quelix
