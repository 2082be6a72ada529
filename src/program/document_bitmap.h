// A bitmap of whatever graphics document is shown, for Save, Download and
// the clipboard.
#pragma once

#include "program/program_state.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quelix {

// The current document as a bitmap: with the file header a BMP file image,
// without it a packed DIB (info header, colour table, rows). A bitmap
// document is copied; a plot, page or metafile is rendered from the display
// metafile. Nothing for text documents (no message) and after a failure,
// which has been reported. Chosen by the type of the document shown.
std::optional<std::vector<uint8_t>> document_to_bitmap(ProgramState& state, bool with_file_header);

}  // namespace quelix
