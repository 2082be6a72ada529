// Analyser text is outside input: the report formatter must take any bytes,
// in every document kind, without reading out of bounds or breaking limits.
#include "core/settings.h"
#include "textview/report_formatter.h"
#include "textview/text_view.h"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quelix;
    // The first byte picks the document kind and the analyser family.
    constexpr uint16_t kTypes[] = {kCaptureTabular, kCaptureS2p, kCaptureServiceLog, kCapturePrinterGraphics};
    const uint8_t selector = size > 0 ? data[0] : 0;
    const std::span<const uint8_t> text = size > 0 ? std::span<const uint8_t>(data + 1, size - 1)
                                                   : std::span<const uint8_t>();
    TextView view;
    ReportOutput output;
    output.to_view = (selector & 0x10) == 0;
    output.to_page = !output.to_view;
    output.line_step = 10;
    format_report_text(view, output, kTypes[selector % 4], text, (selector & 0x20) != 0);
    if (output.longest_line > 200) std::abort();
    for (int i = 0; i < view.line_count(); ++i) {
        if (view.line(i).length > kTextLineLimit) std::abort();
    }
    return 0;
}
