// The data command of every capture kind and the block the simulated
// analyser answers it with, for transport tests that fetch each kind.
#pragma once

#include "engine/engine.h"

#include <string_view>
#include <vector>

namespace quelix::test {

// Bitmap, plot, printer-page header, tabular data, service log, S2P file.
inline constexpr const char* kCaptureDataCommands[] = {"OBMP", "OHGL", "OHDR", "ODAT", "OSL", "OS2P"};

// The data of the block a fresh analyser of `family` sends for `command`;
// empty when that family does not know the command.
inline std::vector<uint8_t> simulated_block(int family, std::string_view command) {
    sim::Model model;
    model.family = family;
    sim::Engine engine(model);
    const std::vector<sim::Reply> replies = engine.respond(command);
    if (replies.empty() || replies.front().kind != sim::Reply::Kind::block) return {};
    return replies.front().data;
}

inline std::string simulated_identity(int family) {
    sim::Model model;
    model.family = family;
    return sim::identity_reply(model);
}

}  // namespace quelix::test
