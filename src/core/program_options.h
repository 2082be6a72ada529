// Command-line pieces shared by the desktop program and the CLI.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quelix {

struct DesktopOptions {
    std::filesystem::path settings_path;  // empty: the default location
    std::string startup_file;             // remaining arguments joined by blanks
};

// `quelix [--settings FILE] [FILE...]`; a path with blanks works quoted or not.
DesktopOptions parse_desktop_arguments(const std::vector<std::string>& args);

}  // namespace quelix
