/*
 * Loads settings into the program state and derives link state from them.
 */
#include "core/program_state.h"

namespace quelix {

void load_program_settings(ProgramState& state, const std::filesystem::path& settings_path) {
    load_settings(state.settings, settings_path);
    // Other metre values leave the HS488 flag as it was.
    if (state.settings.hs488_metres == 0) state.link.hs488_use_flag = 0;
    link_kind_for_protocol(state.settings.protocol, state.link.link_kind);
}

}  // namespace quelix
