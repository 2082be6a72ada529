// A fresh link (session, settings, headless host) per test, on TCP/IP to
// 127.0.0.1 with the socket library prepared.
#pragma once

#include "core/headless_host.h"
#include "core/settings.h"
#include "link/command_io.h"
#include "link/link_context.h"
#include "link/link_control.h"
#include "link/link_session.h"
#include "loopback_server.h"
#include "support/pump_guard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace quelix::test {

enum class Read { kLine, kBlockInto, kNewBlock };

// One read of that kind into a large buffer; a failed new-block read must
// leave no block.
inline int32_t run_read(LinkContext& ctx, Read read) {
    switch (read) {
    case Read::kLine: {
        std::vector<char> line(1 << 20);
        return read_reply_line(ctx, 0, line);
    }
    case Read::kBlockInto: {
        std::vector<uint8_t> buffer(1 << 20);
        return read_block_into(ctx, 0, buffer);
    }
    case Read::kNewBlock: {
        std::vector<uint8_t> block;
        const int32_t length = ibnyinput(ctx, 0, block);
        if (length < 0) {
            EXPECT_EQ(block.capacity(), 0u);
        }
        return length;
    }
    }
    return 0;
}

class LinkTest : public ::testing::Test {
protected:
    // A wait that never ends would hang the test: give up after 10 s.
    static constexpr std::chrono::seconds kSafetyLimit{10};

    void SetUp() override {
        settings.protocol = kProtocolTcp;
        set_field_text(settings.ip_address, "127.0.0.1");
        link_kind_for_protocol(settings.protocol, link.link_kind);
        prepare_link_library(ctx);
        restart_safety_limit();
    }

    // The 10 s start again, for a test that runs several conversations.
    void restart_safety_limit() { on_pump({}); }

    // Runs `hook` on every pump; a wait that never ends still gives up.
    void on_pump(std::function<void()> hook) {
        host.on_pump = guarded_pump(link.abort_request, std::move(hook), kSafetyLimit);
    }

    void TearDown() override { close_link(ctx); }

    // Opens the link to `server` and lets the server watch our receives.
    uint16_t connect_to(LoopbackServer& server) {
        settings.tcp_port = server.port();
        const uint16_t status = open_link(ctx);
        if (status == 0) server.watch_client(link.socket_handle);
        return status;
    }

    // The user presses Escape once `pumps` events have been pumped.
    void abort_after_pumps(int pumps) {
        on_pump([this, pumps] {
            if (host.pumps >= pumps) link.abort_request = 1;
        });
    }

    // The user aborts once `pumps` more events have been pumped; remembers
    // when, for the time the link takes to end its wait.
    void abort_later(int pumps) {
        const int at = host.pumps + pumps;
        on_pump([this, at] {
            if (host.pumps >= at && link.abort_request == 0) {
                link.abort_request = 1;
                aborted_at_ = std::chrono::steady_clock::now();
            }
        });
    }

    // Escape ends any wait within this.
    static constexpr std::chrono::milliseconds kAbortWithin{200};

    std::chrono::steady_clock::time_point aborted_at_{};
    HeadlessHost host;
    Settings settings = start_settings();
    LinkSession link;
    LinkContext ctx{link, settings, host};
};

}  // namespace quelix::test
