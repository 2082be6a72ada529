#include "capture/display_document.h"

#include "core/program_state.h"
#include "textview/report_formatter.h"

#include <span>

namespace quelix {

namespace {

using Renderer = void (*)(ProgramState&, std::span<const uint8_t>);

struct RendererRow {
    uint16_t capture_type;
    Renderer render;  // null: nothing is drawn yet for this type
};

void show_text(ProgramState& state, std::span<const uint8_t> data) { format_text_document(state, data); }

constexpr RendererRow kRenderers[] = {
    {kCaptureBitmap, nullptr},
    {kCapturePlot, nullptr},
    {kCapturePrinterGraphics, nullptr},
    {kDocumentWmf, nullptr},
    {kDocumentEmf, nullptr},
    {kCaptureTabular, show_text},
    {kCaptureS2p, show_text},
    {kCaptureServiceLog, show_text},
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
