// The socket link against quelix-sim on loopback: a capture conversation
// with every reply form, under each wire fault the simulator can inject.
#include "engine/engine.h"
#include "engine/session.h"
#include "link/command_io.h"
#include "link/link_messages.h"
#include "sim_conversation.h"
#include "support/sim_process.h"

#include <memory>

namespace quelix::test {
namespace {

class SimLink : public SimConversation {
protected:
    // Starts the simulator with the given faults and opens the link to it.
    uint16_t start(const std::string& faults) {
        // The simulator gets the small model's point count so its replies match engine_; the
        // faults go in one comma-separated --fault argument, passed only when any are named.
        std::vector<std::string> args{"--points", std::to_string(kSimPoints)};
        if (!faults.empty()) args.insert(args.end(), {"--fault", faults});
        sim_ = std::make_unique<SimProcess>(args);
        restart_safety_limit();
        EXPECT_TRUE(sim_->ok()) << sim_->error();
        // The link connects to whatever TCP port the started simulator reports.
        settings.tcp_port = static_cast<uint16_t>(sim_->tcp_port());
        return open_capture_link(ctx);
    }
};

TEST_F(SimLink, ConversationUnderEachHarmlessFault) {
    // An analyser that adds a second line to each reply: that line is never
    // taken for the answer to the next command.
    for (const char* fault : {"", "leading-zeros", "byte-by-byte", "split-header", "text-before-block", "two-lines",
                              "split-header,byte-by-byte,leading-zeros,text-before-block",
                              "split-header,leading-zeros,text-before-block,two-lines"}) {
        // Each fault starts its own simulator and link, and both are closed before the next fault,
        // so a failure is traced to one fault.
        SCOPED_TRACE(fault);
        ASSERT_EQ(start(fault), 0);
        converse();
        close_link(ctx);
    }
}

// The bitmap reply is over 100000 bytes, so the reader must gather it across many socket receives
// into one block.
TEST_F(SimLink, ALargeBlockOverManyReceives) {
    ASSERT_EQ(start(""), 0);
    const std::vector<uint8_t> bitmap = expected_block("OBMP");
    ASSERT_GT(bitmap.size(), 100000u);
    ASSERT_EQ(command("OBMP"), 0);
    std::vector<uint8_t> block;
    EXPECT_EQ(ibnyinput(ctx, settings.gpib_address, block), static_cast<int32_t>(bitmap.size()));
    EXPECT_TRUE(block == bitmap);
}

// With each reply held back 150 ms, the reader keeps pumping the host while it waits; only the
// pumps since the start of the conversation are counted.
TEST_F(SimLink, DelayedRepliesKeepTheHostPumped) {
    ASSERT_EQ(start("delay=150"), 0);
    const int before = host.pumps;
    converse();
    EXPECT_GE(host.pumps - before, 3 * 3);  // at least 150 ms of 50 ms passes per reply
}

// The line reader drops only the line feed, so the expected identity line keeps its carriage
// return.
TEST_F(SimLink, CrLfStaysInTheText) {
    ASSERT_EQ(start("crlf"), 0);
    converse("\r\n");
}

// Both block readers refuse these replies as not a definite-length block. ibnyinput returns -1
// without allocating (capacity stays 0), read_block_into also returns -1, and each failure shows
// one report.
TEST_F(SimLink, IndefiniteAndZeroLengthBlocksFailEveryBlockRead) {
    for (const char* fault : {"indefinite-block", "zero-length-block"}) {
        SCOPED_TRACE(fault);
        ASSERT_EQ(start(fault), 0);
        ASSERT_EQ(command("OFV"), 0);
        std::vector<uint8_t> block;
        EXPECT_EQ(ibnyinput(ctx, settings.gpib_address, block), -1);
        EXPECT_EQ(block.capacity(), 0u);
        ASSERT_EQ(command("OFV"), 0);
        std::vector<uint8_t> buffer(1000);
        EXPECT_EQ(read_block_into(ctx, settings.gpib_address, buffer), -1);
        const std::string not_a_block = socket_report_text(kOpInputingString, kErrorNotABlock);
        EXPECT_EQ(host.messages, (std::vector<std::string>{not_a_block, not_a_block}));
        host.messages.clear();
        close_link(ctx);
    }
}

// abort_after_pumps ends the wait a few pumps on, as if from the keyboard (code 129), so the
// stalled or short block is dropped with nothing allocated and with one report.
TEST_F(SimLink, StalledOrTruncatedBlockEndsByAbortWithNoBlockLeft) {
    for (const char* fault : {"stall", "truncate"}) {
        SCOPED_TRACE(fault);
        host.messages.clear();
        ASSERT_EQ(start(fault), 0);
        ASSERT_EQ(command("OFV"), 0);
        abort_after_pumps(host.pumps + 4);
        std::vector<uint8_t> block;
        EXPECT_EQ(ibnyinput(ctx, settings.gpib_address, block), -1);
        EXPECT_EQ(block.capacity(), 0u);
        EXPECT_EQ(host.messages, std::vector<std::string>{socket_report_text(kOpInputingString, 129)});
        close_link(ctx);
    }
}

// A connection closed partway through a reply ends the read at once with the connection-closed
// error, and no abort is needed.
TEST_F(SimLink, AConnectionClosedMidReplyFailsAtOnce) {
    ASSERT_EQ(start("close-mid-reply"), 0);
    ASSERT_EQ(command("OFV"), 0);
    std::vector<uint8_t> block;
    EXPECT_EQ(ibnyinput(ctx, settings.gpib_address, block), -1);
    EXPECT_EQ(block.capacity(), 0u);
    EXPECT_EQ(host.messages,
              std::vector<std::string>{socket_report_text(kOpInputingString, kErrorConnectionClosed)});
}

// A wrong greeting refuses the open with only the can't-open text. A missing greeting waits for
// the abort, then reports the keyboard termination while connecting before that same text and
// leaves no socket handle.
TEST_F(SimLink, Greetings) {
    EXPECT_EQ(start("bad-greeting"), 1);
    EXPECT_EQ(host.messages, std::vector<std::string>{std::string(kTextCantOpenSocket)});

    host.messages.clear();
    abort_after_pumps(host.pumps + 3);
    EXPECT_EQ(start("no-greeting"), 1);
    EXPECT_EQ(host.messages, (std::vector<std::string>{socket_report_text(kOpConnectingSocket, 129),
                                                       std::string(kTextCantOpenSocket)}));
    EXPECT_EQ(link.socket_handle, -1);
}

}  // namespace
}  // namespace quelix::test
