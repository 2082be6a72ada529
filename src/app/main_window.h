// The one main window: owns the program state and the desktop host.
#pragma once

#include "app/qt_host.h"
#include "core/program_state.h"

#include <QMainWindow>

#include <filesystem>
#include <string>

namespace quelix {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(std::filesystem::path settings_path, std::string startup_file);
    ~MainWindow() override;

    ProgramState& state() { return state_; }

private:
    QtHost host_;
    ProgramState state_{host_};
    std::filesystem::path settings_path_;
    std::string startup_file_;
};

}  // namespace quelix
