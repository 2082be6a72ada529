// The settings file is outside input: any bytes must load or be ignored.
#include "core/settings.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quelix::SettingsImage image{};
    if (size > 0) std::memcpy(image.data(), data, std::min(size, image.size()));
    const quelix::Settings s = quelix::settings_from_image(image);
    (void)quelix::settings_to_image(s);
    return 0;
}
