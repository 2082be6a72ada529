// Writing one document file in the format of a save code. Every file is
// written whole through a temporary file and a rename, so a failed save
// leaves the file that was there as it was.
#pragma once

#include "core/checked_write.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace quelix {

struct ProgramState;

// Writes `data` (the document, or its converted copy for BMP, PNG and JPG)
// as `code` asks: the display metafile for EMF, WMF, SVG and PDF, the text view for
// TXT and TAB, the bytes (RLE-compressed BMP and PGR bitmaps when the
// compress option is on) for the rest, the header text after a PGR bitmap.
// Returns 1 when the file was written, 0 after a reported failure.
int write_document_file(ProgramState& state, const std::filesystem::path& file, uint16_t code,
                        std::span<const uint8_t> data);

}  // namespace quelix
