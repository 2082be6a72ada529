// The time limit of unattended captures: a socket wait that sees no byte
// for the limit ends with "Terminated on timeout", at every stage of a
// reply and while opening; a transfer that keeps moving never does.
#include "link/link_messages.h"
#include "link_fixture.h"

#include <chrono>
#include <string>

namespace quelix::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// SetUp gives every test this idle limit. Each stall must end no sooner than the limit and before
// kLimit + kLate, that is 1.5 s.
constexpr auto kLimit = 500ms;
// The wait polls in 50 ms passes; a loaded machine may add more.
constexpr auto kLate = 1s;

class LinkTimeLimit : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        link.idle_limit = kLimit;
    }

    // The report with code 128 for the given operation, which every timed-out wait in this file is
    // expected to show.
    std::string timed_out(uint16_t operation) const { return socket_report_text(operation, 128); }
};

TEST_F(LinkTimeLimit, ASilentOrStalledAnalyserEndsEveryReadAtTheLimit) {
    struct StallCase {
        const char* name;
        std::vector<ServerStep> steps;
        Read read;
    };
    // "#9123" stops after three of its nine length digits. "#41000" plus 500 'd' stops half way
    // through a 1000-byte block.
    const StallCase cases[] = {
        {"silence instead of a line", {}, Read::kLine},
        {"a line that stops half way", {send_bytes("5862A,34")}, Read::kLine},
        {"silence instead of a block", {}, Read::kNewBlock},
        {"a header that stops", {send_bytes("#9123")}, Read::kBlockInto},
        {"a block that stops half way", {send_bytes("#41000" + std::string(500, 'd'))}, Read::kNewBlock},
        {"a block without its line feed", {send_bytes("#15hello")}, Read::kBlockInto},
    };
    for (const StallCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(c.steps);
        ASSERT_EQ(connect_to(server), 0);
        const auto start = Clock::now();
        EXPECT_EQ(run_read(ctx, c.read), -1);
        const auto took = Clock::now() - start;
        EXPECT_GE(took, kLimit);
        EXPECT_LT(took, kLimit + kLate);
        // The wait flag must be back at zero once the timeout has ended the read.
        EXPECT_EQ(link.link_wait, 0);
        EXPECT_EQ(host.messages, std::vector<std::string>{timed_out(kOpInputingString)});
        close_link(ctx);
        host.messages.clear();
    }
}

TEST_F(LinkTimeLimit, ATransferThatKeepsMovingNeverRunsOutOfTime) {
    // Fifteen pieces 100 ms apart: three times the limit in all.
    std::string data;
    // "#41500" announces 1500 bytes, the fifteen 100-byte pieces. The line script sends the same
    // pieces without a header.
    std::vector<ServerStep> block{send_bytes("#41500")}, line;
    for (int i = 0; i < 15; ++i) {
        const std::string piece(100, static_cast<char>('a' + i));
        data += piece;
        block.insert(block.end(), {pause_for(100), send_bytes(piece)});
        line.insert(line.end(), {pause_for(100), send_bytes(piece)});
    }
    block.push_back(send_bytes("\n"));
    line.push_back(send_bytes("\n"));

    LoopbackServer block_server(block);
    ASSERT_EQ(connect_to(block_server), 0);
    const auto start = Clock::now();
    std::vector<uint8_t> received;
    ASSERT_EQ(ibnyinput(ctx, 0, received), 1500) << (host.messages.empty() ? "" : host.messages[0]);
    // With 100 ms gaps the transfer takes at least 1.5 s, more than twice the limit, so the limit
    // counts silence and not total time.
    EXPECT_GT(Clock::now() - start, 2 * kLimit);
    EXPECT_EQ(std::string(received.begin(), received.end()), data);
    close_link(ctx);

    LoopbackServer line_server(line);
    ASSERT_EQ(connect_to(line_server), 0);
    // 2048 bytes hold the 1500-character line plus its terminator.
    std::vector<char> reply(2048);
    EXPECT_EQ(read_reply_line(ctx, 0, reply), 1500);
    EXPECT_EQ(std::string(reply.data()), data);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(LinkTimeLimit, AnAnalyserThatNeverGreetsIsNotConnected) {
    // With std::nullopt the server never greets. The open must give up within the limit, show both
    // reports and leave no socket handle.
    LoopbackServer server({}, std::nullopt);
    settings.tcp_port = server.port();
    const auto start = Clock::now();
    EXPECT_EQ(open_capture_link(ctx), 1);
    EXPECT_LT(Clock::now() - start, kLimit + kLate);
    EXPECT_EQ(host.messages,
              (std::vector<std::string>{timed_out(kOpConnectingSocket), std::string(kTextCantOpenSocket)}));
    EXPECT_EQ(link.socket_handle, -1);
}

TEST_F(LinkTimeLimit, ASilentUdpAnalyserRunsOutOfTimeToo) {
    UdpPeer peer({});
    settings.protocol = kProtocolUdp;
    // A loopback address whose peer never answers, so the command goes out and the line read waits
    // out the limit.
    set_field_text(settings.ip_address, "127.0.0.2");
    settings.udp_port = peer.port();
    ASSERT_EQ(open_capture_link(ctx), 0);
    ASSERT_EQ(send_command(ctx, 0, "OID"), 0);
    EXPECT_EQ(run_read(ctx, Read::kLine), -1);
    EXPECT_EQ(host.messages, std::vector<std::string>{timed_out(kOpInputingString)});
}

TEST_F(LinkTimeLimit, WithoutALimitOnlyTheUserEndsTheWait) {
    // A zero limit turns the timeout off. The read then ends only through the abort set for three
    // times the former limit, and it reports code 129.
    link.idle_limit = 0ms;
    LoopbackServer server({});
    ASSERT_EQ(connect_to(server), 0);
    // Well past the limit above, then Escape.
    const auto escape_at = Clock::now() + 3 * kLimit;
    on_pump([&] {
        if (Clock::now() >= escape_at) link.abort_request = 1;
    });
    EXPECT_EQ(run_read(ctx, Read::kLine), -1);
    EXPECT_GE(Clock::now(), escape_at);
    EXPECT_EQ(host.messages, std::vector<std::string>{socket_report_text(kOpInputingString, 129)});
}

}  // namespace
}  // namespace quelix::test
