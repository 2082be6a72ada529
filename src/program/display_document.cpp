#include "program/display_document.h"

#include "program/program_state.h"
#include "display/bitmap_document.h"
#include "display/logo.h"
#include "display/pgr_page.h"
#include "display/display_metafile.h"
#include "display/metafile_load.h"
#include "textview/report_formatter.h"

#include <span>
#include <utility>

namespace quelix {

namespace {

using Renderer = void (*)(ProgramState&, std::span<const uint8_t>);

struct RendererRow {
    uint16_t capture_type;
    Renderer render;
};

void show_bitmap(ProgramState& state, std::span<const uint8_t> data) {
    draw_bitmap_document(display_context(state), data);
}

void show_plot(ProgramState& state, std::span<const uint8_t> data) {
    render_plot(display_context(state), std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                logo_painter(state.host, state.settings));
}

void show_pgr_page(ProgramState& state, std::span<const uint8_t> data) {
    draw_pgr_page(display_context(state), state.text_view, state.pgr_header_text, data,
                  logo_painter(state.host, state.settings));
}

void show_metafile(ProgramState& state, std::span<const uint8_t> data) {
    show_metafile_document(state.display, data, state.settings.capture_type);
}

void show_text(ProgramState& state, std::span<const uint8_t> data) {
    format_text_document(text_context(state), data);
}

constexpr RendererRow kRenderers[] = {
    {kCaptureBitmap, show_bitmap},
    {kCapturePlot, show_plot},
    {kCapturePrinterGraphics, show_pgr_page},
    {kDocumentWmf, show_metafile},
    {kDocumentEmf, show_metafile},
    {kCaptureTabular, show_text},
    {kCaptureS2p, show_text},
    {kCaptureServiceLog, show_text},
};

}  // namespace

void display_document(ProgramState& state) {
    for (const RendererRow& row : kRenderers) {
        if (row.capture_type == state.settings.capture_type) {
            row.render(state, state.document.bytes());
            return;
        }
    }
}

void replace_document(ProgramState& state, std::vector<uint8_t> bytes, DrawLoaded draw) {
    state.text_view.clear();
    delete_display_metafile(state.display);
    state.document.assign(std::move(bytes));
    if (draw == DrawLoaded::now) display_document(state);
}

}  // namespace quelix
