/*
 * Path text helpers for names with '/' separators; each looks only at the last slash and, for
 * extensions, the last dot in the file title.
 */
#include "files/file_names.h"

namespace quelix {

// Names longer than kFileNameMax are cut to that many characters.
std::string bounded_file_name(std::string_view name) { return std::string(name.substr(0, kFileNameMax)); }

std::string file_title_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::optional<std::string> directory_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    // The root directory keeps its slash.
    return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

std::optional<std::string> extension_of(std::string_view path) {
    const std::string title = file_title_of(path);
    // The dot is looked for only in the title, so "a.tar.gz" gives "gz", "name." gives "", and
    // "dir.d/name" gives none.
    const std::size_t dot = title.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    return title.substr(dot + 1);
}

std::string unquote_command_line_name(std::string_view text) {
    const std::size_t first = text.find('"');
    if (first == std::string_view::npos) return std::string(text);
    const std::size_t last = text.rfind('"');
    // A single quote keeps everything after it.
    if (last == first) return std::string(text.substr(first + 1));
    // Between the first and last quotes, so "\"a b\" x" gives "a b".
    return std::string(text.substr(first + 1, last - first - 1));
}

}  // namespace quelix
