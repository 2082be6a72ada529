// The name buffers the Save, Download and Load dialogs share, and the small
// rules for taking names apart. Paths are cut at "/", this platform's
// separator.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quelix {

// The dialogs' name buffers hold at most this many characters.
inline constexpr std::size_t kFileNameMax = 779;

// In memory only: after every Save, Download or Load the file name holds the
// title of the file just used, so the next dialog proposes that name.
struct FileDialogState {
    std::string file_name;
    std::string file_title;
    int save_filter_index = 1;  // shared by Save and Download
    int load_filter_index = 1;
};

// Bounded copy into a name buffer.
std::string bounded_file_name(std::string_view name);

// The name without its directory.
std::string file_title_of(std::string_view path);

// The directory part of `path`, cut before its last "/"; nothing when the
// path names no directory.
std::optional<std::string> directory_of(std::string_view path);

// The text after the last "." of the file's own name (not of a directory
// above it); nothing when the name has no ".".
std::optional<std::string> extension_of(std::string_view path);

// A file name from the command line: the text between the first and the last
// double quote; after a single quote, everything after it; without quotes,
// the whole text.
std::string unquote_command_line_name(std::string_view text);

// Compares the first n - 1 characters of `text` and `extension` without
// regard to case, as C's strnicmp does (the end of either counts as a NUL);
// n is limited to 15. With n = 3 only two letters count: "jpeg" matches "JPG".
bool extension_matches(std::string_view text, std::string_view extension, int n);

}  // namespace quelix
