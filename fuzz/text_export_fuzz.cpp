// The export converts whatever text a document holds: escape removal and the
// spreadsheet conversion must take any bytes, line by line, in every mode.
#include "core/settings.h"
#include "textview/line_conversion.h"

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quelix;
    constexpr uint16_t kTypes[] = {kCaptureTabular, kCaptureS2p, kCaptureServiceLog};
    // The first byte picks the document kind and the analyser family.
    const uint8_t selector = size > 0 ? data[0] : 0;
    const uint16_t type = kTypes[selector % 3];
    const uint16_t family = (selector >> 2) & 3;
    std::string_view text = size > 0 ? std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)
                                     : std::string_view();
    ExportState state = start_export_state(type);
    std::string stripped;
    std::string converted;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        strip_escapes(text.substr(0, end), stripped);
        convert_line(stripped, converted, type, family, state);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return 0;
}
