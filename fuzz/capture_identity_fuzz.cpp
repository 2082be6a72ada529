// The analyser's identity reply: any text gives a family, a bounded model
// name and a version without reading past the reply.
#include "capture/identify_analyser.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    quelix::AnalyserIdentity identity;
    identity.model_family = quelix::family_for_identity(reply);
    quelix::read_identity_reply(identity, reply);
    if (identity.model_name.back() != '\0' || identity.model_family > 3) std::abort();
    return 0;
}
