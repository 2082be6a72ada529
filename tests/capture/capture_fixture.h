// A fresh program state per test, talking TCP/IP to 127.0.0.1 with the
// socket library prepared, and the helpers that start analysers for it:
// quelix-sim as a process (with its command log) or the engine in-process.
#pragma once

#include "core/headless_host.h"
#include "program/program_state.h"
#include "engine/engine.h"
#include "link/link_context.h"
#include "link/link_control.h"
#include "link/loopback_server.h"
#include "support/pump_guard.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace quelix::test {

// quelix-sim with a command log; `model` mirrors its options so that an
// in-process engine can replay the conversation.
class LoggedSim {
public:
    explicit LoggedSim(const sim::Model& model) : model_(model), sim_(arguments(model, dir_ / "commands.log")) {}

    bool ok() const { return sim_.ok(); }
    const std::string& error() const { return sim_.error(); }
    uint16_t port() const { return static_cast<uint16_t>(sim_.tcp_port()); }
    const sim::Model& model() const { return model_; }

    // Every command line received so far.
    std::vector<std::string> log() const {
        std::ifstream in(dir_ / "commands.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The lines received since the last call.
    std::vector<std::string> new_lines() {
        std::vector<std::string> all = log();
        std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(seen_, all.size())), all.end());
        seen_ = all.size();
        return fresh;
    }

private:
    static std::vector<std::string> arguments(const sim::Model& model, const std::filesystem::path& log) {
        std::vector<std::string> args{"--family", std::to_string(model.family), "--points", std::to_string(model.points),
                                      "--log", log.string()};
        if (!model.firmware.empty()) args.insert(args.end(), {"--firmware", model.firmware});
        return args;
    }

    TempDir dir_;
    sim::Model model_;
    SimProcess sim_;
    std::size_t seen_ = 0;
};

// A scripted analyser that greets as its first step (LoopbackServer's own
// greeting waits for a client the test watches, and capture opens its own).
class ScriptedAnalyser : public LoopbackServer {
public:
    explicit ScriptedAnalyser(std::vector<ServerStep> steps) : LoopbackServer(greeted(std::move(steps)), std::nullopt) {}

private:
    static std::vector<ServerStep> greeted(std::vector<ServerStep> steps) {
        steps.insert(steps.begin(), send_bytes(kTestGreeting));
        return steps;
    }
};

// A definite-length block holding `data`, with its line feed.
inline std::string block_of(const std::string& data) {
    const std::string length = std::to_string(data.size());
    return "#" + std::to_string(length.size()) + length + data + "\n";
}

inline sim::Model sim_model(int family, std::string firmware = {}, int points = 201) {
    sim::Model model;
    model.family = family;
    model.firmware = std::move(firmware);
    model.points = points;
    return model;
}

// The data of the last block the engine sends for these lines, replayed in
// order on a fresh engine.
inline std::vector<uint8_t> last_block(sim::Engine& engine, const std::vector<std::string>& lines) {
    std::vector<uint8_t> data;
    for (const std::string& line : lines) {
        for (sim::Reply& reply : engine.respond(line)) {
            if (reply.kind == sim::Reply::Kind::block) data = std::move(reply.data);
        }
    }
    return data;
}

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        state.settings.protocol = kProtocolTcp;
        set_field_text(state.settings.ip_address, "127.0.0.1");
        link_kind_for_protocol(state.settings.protocol, state.link.link_kind);
        prepare_link_library(ctx);
        on_pump({});
    }

    void TearDown() override { shut_down_link(ctx); }

    // Runs `hook` on every pump; a wait that never ends still gives up.
    void on_pump(std::function<void()> hook) {
        host.on_pump = test::guarded_pump(state.link.abort_request, std::move(hook));
    }

    void set_capture(uint16_t capture_type, uint16_t colour_scheme) {
        state.settings.capture_type = capture_type;
        state.settings.colour_scheme = colour_scheme;
    }

    std::string document_text() const {
        const auto bytes = state.document.bytes();
        return std::string(bytes.begin(), bytes.end());
    }

    HeadlessHost host;
    ProgramState state{host};
    LinkContext ctx{state.link, state.settings, state.host};
};

}  // namespace quelix::test
