// The file dialogs of Save, Download and Load: the request built from the
// program state, and what a chosen name changes in it.
#pragma once

#include "core/file_dialog.h"
#include "files/filter_lists.h"

#include <optional>
#include <string>
#include <string_view>

namespace quelix {

struct ProgramState;

// The main window's title followed by `suffix`.
std::string file_dialog_title(std::string_view suffix);

// The request of the Load, Save and Download dialogs: the title after the
// main window's, filter text `filter_number`, the shared name buffer and
// last_directory.
FileDialogRequest document_dialog_request(const ProgramState& state, FileDialogKind kind, std::string_view title_suffix,
                                          int filter_number, int filter_index);

// The save dialog with filter text `filter_number`. On a choice: a name
// without "." gets the chosen filter's extension, last_directory and the
// save filter index follow the choice, and the path is returned.
std::optional<std::string> run_save_dialog(ProgramState& state, std::string_view title_suffix, int filter_number);

// The directory of a chosen name becomes last_directory (names without one
// leave it alone).
void remember_directory(ProgramState& state, std::string_view path);

}  // namespace quelix
