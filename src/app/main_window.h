// The one main window: owns the program state and the desktop host, routes
// every command, keeps the busy flag and turns Escape or a close request
// during a link wait into an abort request.
#pragma once

#include "app/qt_host.h"
#include "app/quick_popup.h"
#include "core/program_state.h"

#include <QMainWindow>
#include <QPointer>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

class QAction;

namespace quelix {



class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(std::filesystem::path settings_path, std::string startup_file);
    ~MainWindow() override;

    ProgramState& state() { return state_; }
    QAction* action(int command) const;
    // Runs a menu command unless another one is running.
    void run_command(int command);

    void enable_document_commands();
    void disable_document_commands();

    bool popup_open() const { return popup_ != nullptr; }
    void toggle_popup(QPoint global_position);
    // The next dialog that honours it opens here, then it is cleared.
    std::optional<QPoint> take_placement();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void build_menu();
    void close_popup();
    void run_setup();
    void run_interface();
    void run_about();

    QtHost host_;
    ProgramState state_{host_};
    std::filesystem::path settings_path_;
    std::string startup_file_;
    std::map<int, QAction*> actions_;
    QPointer<QuickPopup> popup_;
    std::optional<QPoint> placement_;
};

}  // namespace quelix
