#include "app/main_window.h"

#include "app/version_strings.h"

namespace quelix {

namespace {
constexpr int kLeft = 100, kTop = 100, kWidth = 650, kHeight = 525;
}

MainWindow::MainWindow(std::filesystem::path settings_path, std::string startup_file)
    : settings_path_(std::move(settings_path)), startup_file_(std::move(startup_file)) {
    setWindowTitle(window_title());
    setGeometry(kLeft, kTop, kWidth, kHeight);
    host_.attach(this, window_title());
    load_program_settings(state_, settings_path_);
}

// Settings are saved first, before anything else is torn down.
MainWindow::~MainWindow() { save_settings(state_.settings, settings_path_); }

}  // namespace quelix
