// The display colour reply: any text gives four colour numbers.
#include "capture/display_colours.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)quelix::display_colour_numbers(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
