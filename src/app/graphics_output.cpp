#include "app/graphics_output.h"

#include "core/program_state.h"
#include "gfx/emf_player.h"
#include "gfx/painter_context.h"
#include "plot/display_metafile.h"
#include "plot/metafile_print.h"
#include "textview/text_printer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quelix {

namespace {

constexpr uint16_t kBitmapDocument = 20;
// A rendering larger than this on either side is refused, not allocated.
constexpr int32_t kMaxImageSide = 16384;

// The metafile's frame in its own proportions, from the header.
std::optional<Size> frame_size(std::span<const uint8_t> emf) {
    const auto header = read_emf_header(emf);
    if (!header) return std::nullopt;
    const int32_t w = header->frame.right - header->frame.left;
    const int32_t h = header->frame.bottom - header->frame.top;
    if (w <= 0 || h <= 0) return std::nullopt;
    return Size{w, h};
}

// The picture's size in pixels of the device it was recorded on.
std::optional<Size> pixel_size(std::span<const uint8_t> emf) {
    const auto header = read_emf_header(emf);
    const auto frame = frame_size(emf);
    if (!header || !frame || header->device_mm.width <= 0 || header->device_mm.height <= 0) return std::nullopt;
    const auto pixels = [](int32_t hundredths, int32_t px, int32_t mm) {
        return static_cast<int32_t>(std::lround(double(hundredths) * px / (double(mm) * 100)));
    };
    const Size size{pixels(frame->width, header->device_px.width, header->device_mm.width),
                    pixels(frame->height, header->device_px.height, header->device_mm.height)};
    if (size.width <= 0 || size.height <= 0 || size.width > kMaxImageSide || size.height > kMaxImageSide)
        return std::nullopt;
    return size;
}

void play_into(QPainter& painter, std::span<const uint8_t> emf, const Rect& target) {
    PainterContext dc(painter);
    play_emf(emf, dc, target);
}

// The page layout of the display metafile on the printer.
void print_display(const ProgramState& state, PrintTarget& target) {
    PainterContext dc(target.painter());
    quelix::print_display(dc, {target.dpi_x(), target.dpi_y(), target.page_width(), target.page_height()},
                          state.display);
}

}  // namespace

void print_graphics(ProgramState& state, bool with_dialog) {
    Host& host = state.host;
    host.set_wait_cursor();
    const std::unique_ptr<PrintTarget> target = with_dialog ? choose_printer(host) : default_printer_dc(host);
    if (!target) {
        host.restore_cursor();
        return;
    }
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

QImage document_image(const ProgramState& state) {
    if (state.document_type == kBitmapDocument && state.document.present()) {
        const auto bytes = state.document.bytes();
        QImage image = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "BMP");
        if (!image.isNull()) return image;
    }
    if (!has_display_metafile(state.display)) return {};
    const DisplayView& view = state.display;
    const auto size = view.view_width > 0 && view.view_height > 0 && view.view_width <= kMaxImageSide &&
                              view.view_height <= kMaxImageSide
                          ? std::optional<Size>(Size{view.view_width, view.view_height})
                          : pixel_size(view.metafile);
    if (!size) return {};
    QImage image(size->width, size->height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    play_into(painter, state.display.metafile, Rect{0, 0, size->width, size->height});
    return image;
}

void copy_as_bitmap(ProgramState& state) {
    const QImage image = document_image(state);
    if (image.isNull()) return;
    state.host.set_clipboard_image(image);
}

// The clipboard gets a copy of the bytes, so the display metafile stays.
bool copy_as_metafile(ProgramState& state) {
    if (!has_display_metafile(state.display)) return false;
    return state.host.set_clipboard_metafile(state.display.metafile, document_image(state));
}

}  // namespace quelix
