// VISA resource strings as the built-in backend parses them.
#include "link/visa_resource.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto resource = quelix::parse_visa_resource(text)) {
        if (resource->kind == quelix::VisaResource::Kind::kTcpip && resource->host.empty()) __builtin_trap();
    }
    return 0;
}
