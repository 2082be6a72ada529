// Help: the user guide beside the program (or in the install's data
// directory), the HTML one when present, else the plain-text one.
#pragma once

#include <filesystem>

namespace quelix {

// The help file to open; empty when neither guide is found.
std::filesystem::path find_help_file(const std::filesystem::path& program_dir);

// Opens the guide with the desktop's default viewer; a failure is not reported.
void open_help(const std::filesystem::path& program_dir);

}  // namespace quelix
