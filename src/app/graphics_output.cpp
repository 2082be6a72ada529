/*
 * Prints the graphics document and puts it on the clipboard, all through Host. Printing gets a
 * target, starts a job, lays the display metafile out on its page and finishes the target. Both
 * clipboard copies go through document_bitmap, which turns the BMP bytes from document_to_bitmap
 * into a QImage.
 */
#include "app/graphics_output.h"

#include "program/document_bitmap.h"
#include "program/program_state.h"
#include "gfx/painter_context.h"
#include "display/bitmap_document.h"
#include "display/display_metafile.h"
#include "display/metafile_print.h"
#include "textview/text_printer.h"

#include <optional>
#include <vector>

namespace quelix {

namespace {

// The page layout of the display metafile on the printer.
void print_display(const ProgramState& state, PrintTarget& target) {
    // The layout is given the target's resolution and page size, in that order, to fit the
    // metafile onto the page.
    PainterContext dc(target.painter());
    quelix::print_display(dc, {target.dpi_x(), target.dpi_y(), target.page_width(), target.page_height()},
                          state.display);
}

}  // namespace

void print_graphics(ProgramState& state, bool with_dialog) {
    Host& host = state.host;
    host.set_wait_cursor();
    // With no target there is nothing to print, so the only thing to undo is the wait cursor.
    const std::unique_ptr<PrintTarget> target = with_dialog ? choose_printer(host) : default_printer_dc(host);
    if (!target) {
        host.restore_cursor();
        return;
    }
    // finish is called whether or not start succeeded, and the cursor is restored on both paths.
    if (!target->start(kPrintJobName)) {
        host.restore_cursor();
        host.show_message(kTextPrinterActivationError);
    } else {
        print_display(state, *target);
    }
    target->finish();
    host.restore_cursor();
}

bool printer_setup(ProgramState& state) {
    const Host::SetupResult result = state.host.printer_setup();
    if (result == Host::SetupResult::failed) report_failure(state.host, kTextCantFindPrinter);
    return result == Host::SetupResult::confirmed;
}

// The bitmap Save would write (document_to_bitmap, with its messages), as
// an image for the clipboard.
std::optional<QImage> document_bitmap(ProgramState& state) {
    const std::optional<std::vector<uint8_t>> bmp = document_to_bitmap(state, true);
    if (!bmp) return std::nullopt;
    // The bytes are parsed as BMP, and a null image means they could not be read; this is reported
    // like a failed render.
    QImage image = QImage::fromData(bmp->data(), static_cast<int>(bmp->size()), "BMP");
    if (image.isNull()) {
        report_failure(state.host, kRenderFailedMessage);
        return std::nullopt;
    }
    return image;
}

void copy_as_bitmap(ProgramState& state) {
    if (const std::optional<QImage> image = document_bitmap(state)) state.host.set_clipboard_image(*image);
}

// The clipboard gets a copy of the bytes, so the display metafile stays.
bool copy_as_metafile(ProgramState& state) {
    if (!has_display_metafile(state.display)) return false;
    const std::optional<QImage> rendering = document_bitmap(state);
    // When no rendering could be made, an empty QImage goes with the metafile, and the metafile is
    // still offered.
    return state.host.set_clipboard_metafile(state.display.metafile, rendering ? *rendering : QImage());
}

}  // namespace quelix
