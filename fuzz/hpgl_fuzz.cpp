// Plot text is outside input (analyser replies, loaded HGL files): any bytes
// must parse without crashing, hanging or reading out of bounds, and the
// metafile it records must be one the player accepts.
#include "core/headless_host.h"
#include "program/program_state.h"
#include "gfx/emf_player.h"
#include "display/display_metafile.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quelix::HeadlessHost host;
    quelix::ProgramState state(host);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (quelix::render_plot(display_context(state), text, {}) == 0 &&
        quelix::check_emf(state.display.metafile) != quelix::EmfStatus::ok)
        std::abort();
    return 0;
}
