// The printer-graphics header cut out of tabular text: never longer than
// the header buffer, always a piece of the input behind the prefix.
#include "capture/pgr_header.h"
#include "program/program_state.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quelix::AnalyserIdentity identity;
    identity.model_name = {'K', 'X', '8', '2', '0', '6'};
    const std::optional<std::string> header =
        quelix::extract_pgr_header(std::string_view(reinterpret_cast<const char*>(data), size), identity);
    if (header && (header->size() > quelix::kPgrHeaderTextMax || !header->starts_with("VNA: KX8206 MODEL"))) {
        std::abort();
    }
    return 0;
}
