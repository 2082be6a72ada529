// What the Save, Download, Load and logo commands ask of a file dialog, and
// what comes back. Hosts show it (QFileDialog) or answer from a script.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quelix {

// One entry of a dialog's type list: "Bitmaps (BMP)" and "*.bmp".
struct FileFilter {
    std::string description;
    std::string pattern;
};

enum class FileDialogKind { open, save };

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::open;
    std::string title;
    std::vector<FileFilter> filters;
    int filter_index = 1;  // 1 is the first filter
    std::string initial_directory;
    std::string file_name;  // proposed in the name box
};

struct FileDialogAnswer {
    std::string path;      // the whole name as chosen
    int filter_index = 1;  // the filter the user left selected
};

}  // namespace quelix
