// Any file can be loaded under any name: the bytes go through the checks and
// conversions of every extension, and a metafile document is shown.
#include "core/headless_host.h"
#include "program/program_state.h"
#include "files/load_document.h"
#include "display/metafile_load.h"

#include <array>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr std::array<std::string_view, 12> kNames{"f.bmp", "f.png", "f.jpg", "f.hgl", "f.pgr", "f.emf",
                                                             "f.wmf", "f.dat", "f.s2p", "f.log", "f.txt", "f"};
    for (const std::string_view name : kNames) {
        quelix::HeadlessHost host;
        quelix::ProgramState state(host);
        const std::vector<uint8_t> bytes(data, data + size);
        if (quelix::take_loaded_file(state, name, bytes) > 0)
            quelix::show_metafile_document(state.display, state.document.bytes(), state.settings.capture_type);
    }
    return 0;
}
