// The Load command and the file named on the command line: the file's
// extension decides the document type; the content is checked and converted
// (PNG and JPEG to bitmaps, RLE bitmaps expanded, PGR trailers split) before
// it becomes the current document, which is then drawn for showing.
#pragma once

#include "program/document_type.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quelix {

struct ProgramState;

// Largest file a load takes; a larger one is "Out of memory in loadfromdisk".
inline constexpr std::uintmax_t kMaxLoadBytes = std::uintmax_t{512} << 20;

// Loads the file named in `command_line_name` (quotes allowed; the text is
// then cleared) or, when it is empty, the one chosen in the open dialog. The
// previous document stays until the new one replaces it: a cancelled dialog,
// an empty file or a failed load leave it as it was. Returns the new
// document length (0 for an empty file), or -1 when nothing was loaded.
// Settings capture_type is the loaded document's type; the caller makes it
// the document type when the result is above 0. `loaded_from`, when given,
// receives the file's name once it is loaded.
int32_t load_document(ProgramState& state, std::string& command_line_name, std::string* loaded_from = nullptr);

// Loads `path` exactly as a command-line name, without taking quotes off
// (the command-line tool's load).
int32_t load_document_from(ProgramState& state, const std::filesystem::path& path,
                           DrawLoaded draw = DrawLoaded::now);

// The bytes of a file named `name`, once read: the capture type from the
// name's extension, the checks and conversions, and the new document. A plot
// file is merged as a further trace into `plot_aside` when that is not
// empty. The new document replaces the one shown only when it is whole.
// Returns the length or -1.
int32_t take_loaded_file(ProgramState& state, std::string_view name, std::vector<uint8_t> bytes,
                         std::span<const uint8_t> plot_aside = {}, DrawLoaded draw = DrawLoaded::now);

}  // namespace quelix
