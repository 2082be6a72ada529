/*
 * Splits paths at their last slash into directory and title, takes extensions from the title
 * alone, bounds names to the buffer size, strips command-line quotes and compares extensions
 * without regard to case.
 */
#include "core/file_names.h"

#include <algorithm>
#include <cctype>

namespace quelix {

namespace {

// Caps n, so at most 14 characters are compared.
constexpr int kExtensionCompareMax = 15;

}  // namespace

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
    // Searched in the title only, so "dir.v2/readme" has no extension.
    const std::string title = file_title_of(path);
    const std::size_t dot = title.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    return title.substr(dot + 1);
}

std::string unquote_command_line_name(std::string_view text) {
    const std::size_t first = text.find('"');
    if (first == std::string_view::npos) return std::string(text);
    const std::size_t last = text.rfind('"');
    if (last == first) return std::string(text.substr(first + 1));
    // Two quotes: run "my file.q" now gives my file.q.
    return std::string(text.substr(first + 1, last - first - 1));
}

bool extension_matches(std::string_view text, std::string_view extension, int n) {
    // With n = 3 the count is 2; an n of 0 or 1 compares nothing and matches.
    const int count = std::min(n, kExtensionCompareMax) - 1;
    for (int i = 0; i < count; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const int a = index < text.size() ? std::tolower(static_cast<unsigned char>(text[index])) : 0;
        const int b = index < extension.size() ? std::tolower(static_cast<unsigned char>(extension[index])) : 0;
        if (a != b) return false;
        // Both ended at the same place: "jp" and "JP" match with n = 15.
        if (a == 0) return true;
    }
    return true;
}

}  // namespace quelix
