// Where the one settings file lives, shared by the desktop program and the CLI.
#pragma once

#include <filesystem>

namespace quelix {

inline constexpr char kSettingsFileName[] = "quelix.HIS";

// Beside the executables when their directory is writable, otherwise in the
// user's configuration directory. Load and save use the same rule, so no
// stale copy can hide a saved change.
std::filesystem::path default_settings_path(const std::filesystem::path& program_dir);

}  // namespace quelix
