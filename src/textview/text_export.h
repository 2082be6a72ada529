// A text document leaving the program: as the lines shown (format 61,
// "Text") or as tab-separated rows (format 62, "Excel Format"), onto the
// clipboard or into a TXT/TAB file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace quelix {

class Host;
struct TextContext;

inline constexpr const char* kTextNothingToExport = "Nothing to export";

// Exports the text view's completed lines, every line followed by CR LF.
// With a file the text is written there; without one it goes onto the
// clipboard. Returns the text length, or -1 when it could not be made or
// written (the message has been shown). An export that comes out empty goes
// onto the clipboard as it is, but into no file: "Nothing to export".
int32_t export_text(const TextContext& ctx, const std::filesystem::path* file, uint16_t format,
                    uint16_t capture_type);

// The radio button the "Copy to Clipboard" dialog for text documents opens
// with.
uint16_t text_copy_initial_choice(uint16_t text_copy_format);

}  // namespace quelix
