/*
 * Builds the file dialog request shared by Load, Save and Download from last_directory and the
 * shared name buffer. run_save_dialog is the only part here that writes state back. The chosen
 * path gains the chosen filter's extension when it has none, and then file_title, last_directory
 * and the save filter index follow it.
 */
#include "files/save_dialog.h"

#include "build_config.h"
#include "program/program_state.h"
#include "core/file_names.h"

namespace quelix {

std::string file_dialog_title(std::string_view suffix) {
    // The description and version macros are joined with the space at compile time, by
    // string-literal concatenation.
    std::string title = QUELIX_FILE_DESCRIPTION " " QUELIX_PRODUCT_VERSION;
    title.append(suffix);
    return title;
}

void remember_directory(ProgramState& state, std::string_view path) {
    if (const std::optional<std::string> directory = directory_of(path))
        set_field_text(state.settings.last_directory, *directory);
}

FileDialogRequest document_dialog_request(const ProgramState& state, FileDialogKind kind, std::string_view title_suffix,
                                          int filter_number, int filter_index) {
    FileDialogRequest request;
    request.kind = kind;
    request.title = file_dialog_title(title_suffix);
    // Only the filter list is kept; the extension table that comes with it goes unused here.
    request.filters = load_filter_list(filter_number).filters;
    request.filter_index = filter_index;
    request.initial_directory = field_text(state.settings.last_directory);
    request.file_name = state.file_dialogs.file_name;
    return request;
}

std::optional<std::string> run_save_dialog(ProgramState& state, std::string_view title_suffix, int filter_number) {
    const FileDialogRequest request = document_dialog_request(state, FileDialogKind::save, title_suffix, filter_number,
                                                              state.file_dialogs.save_filter_index);
    const std::optional<FileDialogAnswer> answer = state.host.choose_file(request);
    if (!answer) return std::nullopt;

    // The whole path is used; only the name buffers are bounded.
    std::string path = answer->path;
    // The dot is looked for in the file's own name: a dotted directory such as
    // ~/.local must not stop the chosen type's extension from being added.
    const auto chosen = static_cast<std::size_t>(answer->filter_index - 1);
    // filter_index counts from 1. For example, index 2 with pattern "*.png" turns "scan" into
    // "scan.png", the "*" being dropped.
    if (!extension_of(path) && answer->filter_index >= 1 && chosen < request.filters.size()) {
        const std::string& pattern = request.filters[chosen].pattern;
        path += pattern.substr(pattern.starts_with('*') ? 1 : 0);
    }
    state.file_dialogs.file_title = bounded_file_name(file_title_of(path));
    remember_directory(state, path);
    state.file_dialogs.save_filter_index = answer->filter_index;
    return path;
}

}  // namespace quelix
