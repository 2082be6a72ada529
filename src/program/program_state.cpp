/*
 * Builds the program state around a link session it owns, then loads settings and derives the
 * link's state from them.
 */
#include "program/program_state.h"

#include "link/link_control.h"
#include "link/link_session.h"

namespace quelix {

ProgramState::ProgramState(Host& h)
    : host(h), link_session_(std::make_unique<LinkSession>()), link(*link_session_) {}

ProgramState::~ProgramState() = default;

void load_program_settings(ProgramState& state, const std::filesystem::path& settings_path) {
    load_settings(state.settings, settings_path);
    load_adapter_settings(state.settings, settings_path);
    if (state.settings.hs488_metres == 0) state.link.hs488_use_flag = 0;
    link_kind_for_protocol(state.settings.protocol, state.link.link_kind);
}

}  // namespace quelix
