// The data command of every capture kind and the block the simulated
// analyser answers it with, for transport tests that fetch each kind.
#pragma once

#include "engine/engine.h"
#include "link/command_io.h"
#include "link/link_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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

// Asks the analyser at address 6 on an open link for its identity and each
// capture kind's data, checking every reply against the simulated one.
// Returns how many kinds the family answered.
inline int expect_every_capture_kind(LinkContext& ctx, int family) {
    EXPECT_EQ(send_command(ctx, 6, "OID"), 0);
    char line[128];
    const int32_t count = read_reply_line(ctx, 6, line);
    EXPECT_EQ(std::string(line, static_cast<std::size_t>(std::max(count, 0))), simulated_identity(family));
    int kinds = 0;
    for (const char* command : kCaptureDataCommands) {
        const std::vector<uint8_t> expected = simulated_block(family, command);
        if (expected.empty()) continue;
        ++kinds;
        EXPECT_EQ(send_command(ctx, 6, command), 0) << command;
        std::vector<uint8_t> block;
        // The block's storage may run past its length.
        EXPECT_EQ(ibnyinput(ctx, 6, block), static_cast<int32_t>(expected.size())) << command;
        EXPECT_TRUE(block.size() >= expected.size() && std::equal(expected.begin(), expected.end(), block.begin()))
            << command;
    }
    return kinds;
}

}  // namespace quelix::test
