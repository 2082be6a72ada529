// Turns the analyser's printer text (tabular data, S2P text, service logs,
// printer-graphics headers) into display lines: split at line ends, cut long
// lines, skip escape and marker sequences, expand tabs, tidy the repeated
// page headers of tabular data and the S2P date line.
#pragma once

#include "gfx/draw_types.h"

#include <cstdint>
#include <span>

namespace quelix {

class DrawContext;
class TextView;
struct TextContext;

inline constexpr std::size_t kRawLineCut = 140;
inline constexpr std::size_t kExpandedLineMax = 200;
inline constexpr std::size_t kTitleMax = 31;

// Where the lines of one run go. With neither flag set a run only measures.
struct ReportOutput {
    bool to_view = false;
    bool to_page = false;
    DrawContext* page = nullptr;  // the page drawn on, with to_page
    Colour ink{0, 0, 0};          // glyph colour on the page
    int16_t x = 0;
    int32_t y = 0;                // top of the next page line; advanced per line
    int32_t character_width = 0;  // page character cell
    int32_t line_step = 0;        // page line height, also the glyph height
    int32_t longest_line = 0;     // in characters; the caller resets it
};

// Formats `text` (read only, need not be NUL-terminated) for a document of
// `capture_type`. `old_family` marks tabular data from an older analyser.
void format_report_text(TextView& view, ReportOutput& output, uint16_t capture_type,
                        std::span<const uint8_t> text, bool old_family = false);

// A text document (capture types 25, 26, 28) into the cleared text view, for
// the current capture type and model family.
void format_text_document(const TextContext& ctx, std::span<const uint8_t> data);

}  // namespace quelix
