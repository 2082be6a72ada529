// Printing the text document: every stored line on one printed line, in a
// grid of 140 character cells across the printable width, drawn with the
// built-in bitmap font in black so it looks the same on every printer.
#pragma once

#include "core/print_target.h"

#include <memory>
#include <string_view>

class QPainter;

namespace quelix {

class Host;
class TextView;
struct TextContext;

inline constexpr int kPrintColumns = 140;

struct TextPageGeometry {
    int character_width = 0;
    int line_height = 0;
    int rows_per_page = 0;
    int left_margin = 0;
    int top_margin = 0;
};

// From the printable area in device pixels and the resolution in pixels per
// inch; every size at least 1, so a tiny page still prints.
TextPageGeometry text_page_geometry(int page_width, int page_height, int dpi_x, int dpi_y);

// The printer for a job: with the print dialog, or the remembered (else the
// default) printer. Null after Cancel, and after "Can't Find Printer".
std::unique_ptr<PrintTarget> choose_printer(Host& host);
std::unique_ptr<PrintTarget> default_printer_dc(Host& host);

// The Print command (with the dialog) and the automatic print after a
// capture (without).
void print(const TextContext& ctx, bool with_dialog);

// Every completed line from (x, y) down, a new page after `last_row`;
// events are pumped after each line and at page breaks.
void print_lines(const TextView& view, Host& host, PrintTarget& target, int x, int y, int character_width,
                 int line_height, int last_row);

// One line in the bitmap font, glyph cells `character_width` by
// `line_height`, always in black ink.
void draw_text_bitmap(QPainter& painter, int x, int y, int character_width, int line_height,
                      std::string_view text);

}  // namespace quelix
