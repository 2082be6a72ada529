// Help: the user guide beside the program (or in the install's data
// directory), the HTML one when present, else the plain-text one.
#pragma once

#include <QUrl>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quelix {

// The help file to open; empty when neither guide is found.
std::filesystem::path find_help_file(const std::filesystem::path& program_dir);

// Opens the guide with `open_url` (the desktop's default viewer). Returns
// what to tell the user when there is no guide or nothing could show it.
std::optional<std::string> open_help(const std::filesystem::path& program_dir,
                                     const std::function<bool(const QUrl&)>& open_url);

}  // namespace quelix
