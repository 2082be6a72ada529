/*
 * Prints the text view's lines on a grid of 140 columns using the bitmap font. print picks a
 * printer, with or without the dialog, and derives the grid from the target's page size and
 * resolution. It then starts the job, sets a black pen on a transparent background and hands the
 * lines to print_lines, which breaks pages by row count. finish and restore_cursor run whether or
 * not the job started.
 */
#include "textview/text_printer.h"

#include "core/host.h"
#include "textview/text_context.h"
#include "gfx/painter_context.h"
#include "gfx/bitmap_font.h"
#include "textview/text_view.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace quelix {

namespace {

// The line height is the character width times 1.8 as a single-precision
// constant, multiplied in double: a width of 30 gives 53, not 54.
constexpr double kLineHeightFactor = static_cast<double>(1.8f);

std::unique_ptr<PrintTarget> take_printer(Host& host, bool with_dialog) {
    PrinterResult result = host.open_printer(with_dialog);
    // Only these two cases beep and show a message. Any other choice returns its target as it is,
    // which may be null, for example after Cancel.
    if (result.choice == PrinterChoice::not_found || (result.choice == PrinterChoice::chosen && !result.target)) {
        host.beep();
        host.show_message(kTextCantFindPrinter);
        return nullptr;
    }
    return std::move(result.target);
}

}  // namespace

TextPageGeometry text_page_geometry(int page_width, int page_height, int dpi_x, int dpi_y) {
    TextPageGeometry g;
    // One inch is taken off the width and split across 140 columns: 4800 pixels at 600 dpi give
    // (4800 - 600) / 140 = 30.
    g.character_width = std::max(1, static_cast<int>((page_width - dpi_x) / static_cast<double>(kPrintColumns)));
    g.line_height = std::max(1, static_cast<int>(g.character_width * kLineHeightFactor));
    // The height also loses an inch: 6600 pixels at 600 dpi with 53-pixel lines give 6000 / 53 =
    // 113 rows.
    g.rows_per_page = std::max(1, (page_height - dpi_y) / g.line_height);
    // Half of the inch removed above becomes the left margin and half the top margin.
    g.left_margin = std::max(0, dpi_x / 2);
    g.top_margin = std::max(0, dpi_y / 2);
    return g;
}

std::unique_ptr<PrintTarget> choose_printer(Host& host) { return take_printer(host, true); }

std::unique_ptr<PrintTarget> default_printer_dc(Host& host) { return take_printer(host, false); }

void print(const TextContext& ctx, bool with_dialog) {
    Host& host = ctx.host;
    const std::unique_ptr<PrintTarget> target = with_dialog ? choose_printer(host) : default_printer_dc(host);
    if (!target) return;
    host.set_wait_cursor();
    const TextPageGeometry g =
        text_page_geometry(target->page_width(), target->page_height(), target->dpi_x(), target->dpi_y());
    if (!target->start(kPrintJobName)) {
        report_failure(host, kTextPrinterActivationError);
    } else {
        QPainter& painter = target->painter();
        painter.setPen(QPen(Qt::black, 1));
        painter.setBackgroundMode(Qt::TransparentMode);
        // Passing rows_per_page - 1 gives exactly rows_per_page lines per page, because
        // print_lines breaks once its row counter exceeds last_row.
        print_lines(ctx.text_view, host, *target, g.left_margin, g.top_margin, g.character_width, g.line_height,
                    g.rows_per_page - 1);
    }
    // Also reached when start failed, so the target is always finished.
    target->finish();
    host.restore_cursor();
}

void draw_text_bitmap(QPainter& painter, int x, int y, int character_width, int line_height,
                      std::string_view text) {
    // The plot's pen colour never reaches printed text: the ink is black.
    PainterContext context(painter);
    draw_bitmap_text(context, x, y, character_width, line_height, text, 0, Colour{0, 0, 0});
}

void print_lines(const TextView& view, Host& host, PrintTarget& target, int x, int y, int character_width,
                 int line_height, int last_row) {
    // Piece colours are not used: everything prints black.
    int row = 0;
    for (int i = 0; i < view.line_count(); ++i) {
        const std::string_view text = view.line(i).view();
        if (!text.empty()) {
            // Each row sits line_height below the one before, measured from y on the current page.
            draw_text_bitmap(target.painter(), x, y + row * line_height, character_width, line_height, text);
        }
        // Empty lines still count a row, so blank lines keep their place on the page.
        if (++row > last_row) {
            target.new_page();
            host.pump_messages();
            row = 0;
        }
        host.pump_messages();
    }
}

}  // namespace quelix
