// Writing one document file in the format of a save code. Every file is
// written whole through a temporary file and a rename, so a failed save
// leaves the file that was there as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace quelix {

class Host;
struct ProgramState;

inline constexpr std::string_view kDiskErrorMessage = "Disk Error While Saving File";

// One checked write of the whole file; 1, or 0 after "Disk Error While
// Saving File".
int write_checked(Host& host, const std::filesystem::path& file, std::span<const uint8_t> data);

// Writes `data` (the document, or its converted copy for BMP, PNG and JPG)
// as `code` asks: the display metafile for EMF, WMF, SVG and PDF, the text view for
// TXT and TAB, the bytes (RLE-compressed BMP and PGR bitmaps when the
// compress option is on) for the rest, the header text after a PGR bitmap.
// Returns 1 when the file was written, 0 after a reported failure.
int write_document_file(ProgramState& state, const std::filesystem::path& file, uint16_t code,
                        std::span<const uint8_t> data);

}  // namespace quelix
