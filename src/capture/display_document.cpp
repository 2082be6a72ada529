#include "capture/display_document.h"

#include "core/program_state.h"
#include "image/bitmap_document.h"
#include "plot/display_metafile.h"
#include "textview/report_formatter.h"

#include <span>

namespace quelix {

namespace {

using Renderer = void (*)(ProgramState&, std::span<const uint8_t>);

struct RendererRow {
    uint16_t capture_type;
    Renderer render;  // null: nothing is drawn yet for this type
};

// No logo band yet: plots are drawn without one until the logo painter exists.
void show_plot(ProgramState& state, std::span<const uint8_t> data) {
    render_plot(state, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), LogoPainter{});
}

constexpr RendererRow kRenderers[] = {
    {kCaptureBitmap, draw_bitmap_document},
    {kCapturePlot, show_plot},
    {kCapturePrinterGraphics, nullptr},
    {kDocumentWmf, nullptr},
    {kDocumentEmf, nullptr},
    {kCaptureTabular, format_text_document},
    {kCaptureS2p, format_text_document},
    {kCaptureServiceLog, format_text_document},
};

}  // namespace

void display_document(ProgramState& state) {
    for (const RendererRow& row : kRenderers) {
        if (row.capture_type == state.settings.capture_type) {
            if (row.render != nullptr) row.render(state, state.document.bytes());
            return;
        }
    }
}

}  // namespace quelix
