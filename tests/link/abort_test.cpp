// One Escape (or Ctrl+C) ends a socket read at every stage, also while
// bytes keep arriving, and is not lost between two waits.
#include "link/command_io.h"
#include "link/link_messages.h"
#include "link_fixture.h"

#include <chrono>

namespace quelix::test {
namespace {

using Clock = std::chrono::steady_clock;

// Only gives the shared link fixture a name of its own for these abort tests.
class LinkAbort : public LinkTest {};

TEST_F(LinkAbort, EndsEveryReadWhateverTheAnalyserSends) {
    struct AbortCase {
        const char* name;
        std::vector<ServerStep> steps;
        Read read;
    };
    // Offered again and again with no pause, so a read in the flooding cases finds new bytes on
    // every pass and never sees an idle socket.
    const std::string flood(16384, 'x');
    // The headers follow the definite block form: "#6500000" announces 6 length digits and 500000
    // data bytes, "#9200000000" announces 200000000, and "#13abc" is a complete 3-byte block "abc"
    // with the flood coming after it.
    const AbortCase cases[] = {
        {"silence before a line", {}, Read::kLine},
        {"a line dribbling in byte by byte", {stream_forever("x", 1)}, Read::kLine},
        {"a line flooding in", {stream_forever(flood, 0)}, Read::kLine},
        {"text before a block dribbling in", {stream_forever("x", 20)}, Read::kNewBlock},
        {"a header dribbling in", {send_bytes("#9"), stream_forever("1", 300)}, Read::kBlockInto},
        {"data dribbling in", {send_bytes("#6500000"), stream_forever("d", 1)}, Read::kBlockInto},
        {"data flooding in", {send_bytes("#6500000"), stream_forever(flood, 0)}, Read::kNewBlock},
        {"a 200 MB block flooding in", {send_bytes("#9200000000"), stream_forever(flood, 0)}, Read::kNewBlock},
        {"a flood after a block's data", {send_bytes("#13abc"), stream_forever(flood, 0)}, Read::kNewBlock},
        {"a flood after a block's data, into a buffer", {send_bytes("#13abc"), stream_forever(flood, 0)},
         Read::kBlockInto},
    };
    for (const AbortCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(c.steps);
        ASSERT_EQ(connect_to(server), 0);
        // The abort lands ten pumps into the read, after the read has begun waiting.
        abort_later(10);
        EXPECT_EQ(run_read(ctx, c.read), -1);
        // aborted_at_ is stamped when the flag is set, so this measures only how late the read
        // notices it.
        EXPECT_LT(Clock::now() - aborted_at_, kAbortWithin);
        EXPECT_EQ(link.link_wait, 0);
        EXPECT_EQ(host.messages, std::vector<std::string>{socket_report_text(kOpInputingString, 129)});
        close_link(ctx);
        // The abort flag stays set after a read ends; the next case would otherwise fail at once,
        // as the next test shows.
        host.messages.clear();
        link.abort_request = 0;
    }
}

TEST_F(LinkAbort, AnAbortBetweenTwoWaitsEndsTheNextOne) {
    LoopbackServer server({read_line(), send_bytes("KX8406,1,V3.1.4\n")});
    ASSERT_EQ(connect_to(server), 0);
    ASSERT_EQ(send_command(ctx, 0, "OID"), 0);
    link.abort_request = 1;  // pressed while nothing was waiting
    std::vector<char> line(64);
    // The reply line is already on its way, yet the flag set before the wait still ends this read.
    EXPECT_EQ(read_reply_line(ctx, 0, line), -1);
    EXPECT_EQ(host.messages, std::vector<std::string>{socket_report_text(kOpInputingString, 129)});
}

TEST_F(LinkAbort, ANewCaptureStartsWithoutTheLastOnesAbort) {
    LoopbackServer server({});
    link.abort_request = 1;
    settings.tcp_port = server.port();
    // Opening a capture link clears a leftover abort flag instead of failing on it, and reports
    // nothing.
    EXPECT_EQ(open_capture_link(ctx), 0);
    EXPECT_EQ(link.abort_request, 0);
    EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace quelix::test
