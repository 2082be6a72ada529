// Every fault of quelix-sim changes the bytes on a real loopback socket the
// way its name says, alone and combined.
#include "loopback_client.h"
#include "support/sim_process.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quelix::test {
namespace {

// 11 points: "FMB; OFV" answers a block of 88 data bytes, "#288".
const std::vector<std::string> kBase = {"--family", "1", "--points", "11"};
// 11 frequencies of 8 bytes each.
constexpr std::size_t kData = 88;
// How long a receive waits before the test takes silence to mean the simulator sent nothing.
constexpr int kQuietMs = 400;

// Starts a simulator with the base arguments plus --fault and the given list. A comma-separated
// list turns on several faults at once, as the combined framing case does. The process lives as
// long as the Faulty.
struct Faulty {
    explicit Faulty(const std::string& faults) : sim(with_fault(faults)) {}
    static std::vector<std::string> with_fault(const std::string& faults) {
        std::vector<std::string> args = kBase;
        args.push_back("--fault");
        args.push_back(faults);
        return args;
    }
    SimProcess sim;
};

// The reply of a simulator without faults, for comparison.
std::string clean_reply(const std::string& command, std::size_t bytes) {
    // The greeting is read and dropped before the command. For OID, asking for 1 byte returns the
    // whole first receive, which ReplyFraming then cuts at its line feed.
    SimProcess sim(kBase);
    LoopbackClient client(sim.tcp_port());
    client.receive_line();
    client.command(command);
    return client.receive_bytes(bytes);
}

const std::string kBlockHeader = "#288";

// Without a greeting the connection is silent but open, and commands are still answered. A bad
// greeting replaces the usual line with a 421 line.
TEST(SimFaults, Greetings) {
    {
        Faulty f("no-greeting");
        LoopbackClient client(f.sim.tcp_port());
        EXPECT_EQ(client.receive(kQuietMs), "");
        EXPECT_FALSE(client.closed());
        client.command("OID");
        EXPECT_EQ(client.receive_line().substr(0, 2), "58");
    }
    {
        Faulty f("bad-greeting");
        LoopbackClient client(f.sim.tcp_port());
        EXPECT_EQ(client.receive_line(), "421 Service not available\n");
    }
}

TEST(SimFaults, ReplyFraming) {
    const std::string id_line = clean_reply("OID", 1);
    const std::string id = id_line.substr(0, id_line.find('\n'));
    // The 4 + 88 + 1 bytes are header, data and line feed. substr keeps only the 88 data bytes,
    // from which each fault's expected block is rebuilt.
    const std::string data = clean_reply("FMB; OFV", 4 + kData + 1).substr(4, kData);
    ASSERT_EQ(data.size(), kData);
    struct Case {
        const char* fault;
        std::string line;   // the OID reply as received
        std::string block;  // the FMB; OFV reply as received
    };
    const std::string zeros(4, '\0');
    // Each case lists the exact bytes received. The combined case shows the order: leading zeros
    // first, then the text, then the header, and CR LF ending both replies.
    const Case cases[] = {
        {"leading-zeros", zeros + id + "\n", zeros + kBlockHeader + data + "\n"},
        {"text-before-block", id + "\n", "DATA FOLLOWS " + kBlockHeader + data + "\n"},
        {"indefinite-block", id + "\n", "#0" + data + "\n"},
        {"zero-length-block", id + "\n", "#10\n"},
        {"two-lines", id + "\n+0,\"No error\"\n", kBlockHeader + data + "\n"},
        {"crlf", id + "\r\n", kBlockHeader + data + "\r\n"},
        {"crlf,leading-zeros,text-before-block", zeros + id + "\r\n", zeros + "DATA FOLLOWS " + kBlockHeader + data + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Faulty f(c.fault);
        // A simulator that rejects the fault list stops the case here with its error, instead of
        // every later receive timing out.
        ASSERT_TRUE(f.sim.ok()) << f.sim.error();
        LoopbackClient client(f.sim.tcp_port());
        client.receive_line();
        client.command("OID");
        EXPECT_EQ(client.receive_bytes(c.line.size()), c.line);
        client.command("FMB; OFV");
        EXPECT_EQ(client.receive_bytes(c.block.size()), c.block);
        // Reading exactly the expected length and then finding nothing within 100 ms catches any
        // extra bytes a fault adds.
        EXPECT_EQ(client.receive(100), "");  // nothing more
    }
}

TEST(SimFaults, TwoLinesComeInOneSend) {
    Faulty f("two-lines");
    LoopbackClient client(f.sim.tcp_port());
    client.receive_line();
    uint32_t before = client.data_segments_in();
    client.command("ONP");
    const std::string expected = "11\n+0,\"No error\"\n";
    EXPECT_EQ(client.receive_bytes(expected.size()), expected);
    // The reply and the extra status line must arrive as a single TCP data segment.
    EXPECT_EQ(client.data_segments_in() - before, 1u);
}

TEST(SimFaults, ByteByByteSendsEveryByteAlone) {
    Faulty f("byte-by-byte");
    LoopbackClient client(f.sim.tcp_port());
    EXPECT_EQ(client.receive_line(), "100 Connection accepted\n");
    uint32_t before = client.data_segments_in();
    client.command("FMB; OFV");
    std::string reply = client.receive_bytes(4 + kData + 1);
    EXPECT_EQ(reply.substr(0, 4), kBlockHeader);
    EXPECT_EQ(reply.size(), 4 + kData + 1);
    // One segment per byte (allowing the stack to merge a few).
    EXPECT_GE(client.data_segments_in() - before, reply.size() / 2);
}

TEST(SimFaults, SplitHeaderEndsOneSendWithTheHash) {
    Faulty f("split-header,text-before-block");
    LoopbackClient client(f.sim.tcp_port());
    client.receive_line();
    client.command("FMB; OFV");
    std::string first = client.receive();
    // The first receive ends right after '#', before the length digits. The remaining 3 + 88 + 1 =
    // 92 bytes follow.
    EXPECT_EQ(first, "DATA FOLLOWS #");
    std::string rest = client.receive_bytes(3 + kData + 1);
    EXPECT_EQ(rest.substr(0, 3), "288");
    EXPECT_EQ(rest.size(), 3 + kData + 1);
    EXPECT_EQ(rest.back(), '\n');
}

TEST(SimFaults, DelayHoldsEveryReply) {
    Faulty f("delay=300");
    LoopbackClient client(f.sim.tcp_port());
    EXPECT_EQ(client.receive_line(), "100 Connection accepted\n");
    auto start = std::chrono::steady_clock::now();
    client.command("OID");
    EXPECT_FALSE(client.receive_line().empty());
    // Timed from sending OID to receiving its line, so the delay shows on a command's reply and
    // not only on the greeting.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST(SimFaults, StallNeverAnswersTheDataCommand) {
    Faulty f("stall");
    LoopbackClient client(f.sim.tcp_port());
    client.receive_line();
    client.command("FMB; OFV");
    EXPECT_EQ(client.receive(kQuietMs), "");
    // The connection stays open, and the later OID is answered, so only the data command goes
    // unanswered.
    EXPECT_FALSE(client.closed());
    client.command("OID");
    EXPECT_EQ(client.receive_line().substr(0, 2), "58");
}

TEST(SimFaults, TruncateSendsHalfABlockThenStalls) {
    Faulty f("truncate");
    LoopbackClient client(f.sim.tcp_port());
    client.receive_line();
    client.command("FMB; OFV");
    // Asking for 92 bytes gets 4 + 44 = 48, then stops after kQuietMs of silence. The later OID
    // gets nothing either, though the connection stays open.
    std::string reply = client.receive_bytes(4 + kData, kQuietMs);
    EXPECT_EQ(reply.substr(0, 4), kBlockHeader);
    EXPECT_EQ(reply.size(), 4 + kData / 2);
    EXPECT_FALSE(client.closed());
    client.command("OID");
    EXPECT_EQ(client.receive(kQuietMs), "");
    EXPECT_FALSE(client.closed());
}

TEST(SimFaults, CloseMidReplyDropsTheConnection) {
    Faulty f("close-mid-reply");
    {
        LoopbackClient client(f.sim.tcp_port());
        client.receive_line();
        client.command("FMB; OFV");
        // Again 48 bytes arrive. receives_until then polls once more, recv returns 0 on the closed
        // connection, and that sets closed().
        std::string reply = client.receive_bytes(4 + kData + 1);
        EXPECT_EQ(reply.substr(0, 4), kBlockHeader);
        EXPECT_EQ(reply.size(), 4 + kData / 2);
        EXPECT_TRUE(client.closed());
    }
    // The next client is served as usual.
    LoopbackClient again(f.sim.tcp_port());
    EXPECT_EQ(again.receive_line(), "100 Connection accepted\n");
}

}  // namespace
}  // namespace quelix::test
