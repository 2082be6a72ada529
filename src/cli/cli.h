// quelix-cli: capture and convert without a window.
#pragma once

#include "core/settings.h"

#include <filesystem>
#include <string>

namespace quelix {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

int run_cli(int argc, char** argv);

// Says what was wrong with the command line on stderr; returns kExitUsage.
int usage_error(const std::string& text);

// --save-settings: stores `settings` in `path`; false after saying on stderr
// why they could not be stored.
bool save_settings_saying_why(const Settings& settings, const std::filesystem::path& path);

}  // namespace quelix
