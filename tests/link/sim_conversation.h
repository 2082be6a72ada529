// A link test against a running quelix-sim, with the same analyser in
// process to tell what the simulator must send.
#pragma once

#include "engine/engine.h"
#include "link/command_io.h"
#include "link_fixture.h"
#include "support/sim_process.h"

#include <memory>
#include <string>
#include <vector>

namespace quelix::test {

inline constexpr int kSimPoints = 3;

inline sim::Model small_sim_model() {
    sim::Model model;
    model.points = kSimPoints;
    return model;
}

class SimConversation : public LinkTest {
protected:
    uint16_t command(const std::string& text) { return send_command(ctx, settings.gpib_address, text); }

    std::string reply_line() {
        std::vector<char> line(200);
        const int32_t count = read_reply_line(ctx, settings.gpib_address, line);
        return count < 0 ? "(failed)" : std::string(line.data(), static_cast<std::size_t>(count));
    }

    std::string expected_line(const char* command_line) { return engine_.respond(command_line).at(0).text; }
    std::vector<uint8_t> expected_block(const char* command_line) { return engine_.respond(command_line).at(0).data; }

    // Identity line (ended by `line_end`, of which the reader keeps all but
    // the line feed), then the frequency list as a binary block, read both
    // ways: into a new block and into our own buffer.
    void converse(const std::string& line_end = "\n") {
        engine_ = sim::Engine(small_sim_model());
        ASSERT_EQ(command("OID"), 0);
        EXPECT_EQ(reply_line(), expected_line("OID") + line_end.substr(0, line_end.size() - 1));
        engine_.respond("FMB");
        ASSERT_EQ(command("FMB"), 0);
        const std::vector<uint8_t> data = expected_block("OFV");
        ASSERT_EQ(data.size(), kSimPoints * 8u);

        ASSERT_EQ(command("OFV"), 0);
        std::vector<uint8_t> block;
        EXPECT_EQ(ibnyinput(ctx, settings.gpib_address, block), static_cast<int32_t>(data.size()));
        EXPECT_EQ(block, data);

        ASSERT_EQ(command("OFV"), 0);
        std::vector<uint8_t> buffer(1000);
        const int32_t count = read_block_into(ctx, settings.gpib_address, buffer);
        ASSERT_EQ(count, static_cast<int32_t>(data.size()));
        EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + count), data);
        EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    }

    sim::Engine engine_{small_sim_model()};
    std::unique_ptr<SimProcess> sim_;
};

}  // namespace quelix::test
