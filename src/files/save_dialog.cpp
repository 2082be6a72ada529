#include "files/save_dialog.h"

#include "build_config.h"
#include "core/program_state.h"
#include "files/file_names.h"

namespace quelix {

std::string file_dialog_title(std::string_view suffix) {
    std::string title = QUELIX_FILE_DESCRIPTION " " QUELIX_PRODUCT_VERSION;
    title.append(suffix);
    return title;
}

void remember_directory(ProgramState& state, std::string_view path) {
    if (const std::optional<std::string> directory = directory_of(path))
        set_field_text(state.settings.last_directory, *directory);
}

std::optional<std::string> run_save_dialog(ProgramState& state, std::string_view title_suffix, int filter_number) {
    const FilterList list = load_filter_list(filter_number);
    FileDialogRequest request;
    request.kind = FileDialogKind::save;
    request.title = file_dialog_title(title_suffix);
    request.filters = list.filters;
    request.filter_index = state.file_dialogs.save_filter_index;
    request.initial_directory = field_text(state.settings.last_directory);
    request.file_name = state.file_dialogs.file_name;
    const std::optional<FileDialogAnswer> answer = state.host.choose_file(request);
    if (!answer) return std::nullopt;

    std::string path = bounded_file_name(answer->path);
    // The dot is looked for in the file's own name: a dotted directory such as
    // ~/.local must not stop the chosen type's extension from being added.
    const auto chosen = static_cast<std::size_t>(answer->filter_index - 1);
    if (!extension_of(path) && answer->filter_index >= 1 && chosen < list.filters.size()) {
        const std::string& pattern = list.filters[chosen].pattern;
        path = bounded_file_name(path + pattern.substr(pattern.starts_with('*') ? 1 : 0));
    }
    state.file_dialogs.file_title = file_title_of(path);
    remember_directory(state, path);
    state.file_dialogs.save_filter_index = answer->filter_index;
    return path;
}

}  // namespace quelix
