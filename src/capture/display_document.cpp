/*
 * Draws the loaded document by the stored capture type: a table maps each type to a renderer, and
 * the first matching row gets the document's bytes. A type with no row draws nothing.
 */
#include "capture/display_document.h"

#include "core/program_state.h"
#include "image/bitmap_document.h"
#include "image/logo.h"
#include "image/pgr_page.h"
#include "plot/display_metafile.h"
#include "plot/metafile_load.h"
#include "textview/report_formatter.h"

#include <span>

namespace quelix {

namespace {

using Renderer = void (*)(ProgramState&, std::span<const uint8_t>);

struct RendererRow {
    uint16_t capture_type;
    Renderer render;
};

// Views the bytes as plot text without copying them, for the plot renderer.
void show_plot(ProgramState& state, std::span<const uint8_t> data) {
    render_plot(state, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), logo_painter(state));
}

void show_pgr_page(ProgramState& state, std::span<const uint8_t> data) {
    draw_pgr_page(state, data, logo_painter(state));
}

// The metafile renderer works from the program state and ignores the bytes passed to it.
void show_metafile(ProgramState& state, std::span<const uint8_t>) { show_metafile_document(state); }

constexpr RendererRow kRenderers[] = {
    {kCaptureBitmap, draw_bitmap_document},
    {kCapturePlot, show_plot},
    {kCapturePrinterGraphics, show_pgr_page},
    {kDocumentWmf, show_metafile},
    {kDocumentEmf, show_metafile},
    {kCaptureTabular, format_text_document},
    {kCaptureS2p, format_text_document},
    {kCaptureServiceLog, format_text_document},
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

}  // namespace quelix
