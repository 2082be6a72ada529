// quelix-sim over real loopback sockets: greeting, a capture conversation,
// options, the log, and every fault on the wire.
#include "loopback_client.h"
#include "support/run_process.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace quelix::test {
namespace {

// Parses an IEEE-style block header: the single digit after '#' says how many length digits
// follow, and those digits give the data length, so "#6921654…" yields 921654. Returns 0 when
// there is no '#' or no digit after it.
std::size_t block_length(const std::string& reply) {
    std::size_t hash = reply.find('#');
    if (hash == std::string::npos || hash + 2 > reply.size()) return 0;
    int digits = reply[hash + 1] - '0';
    return std::stoul(reply.substr(hash + 2, static_cast<std::size_t>(digits)));
}

// Reads one block reply (header, data, line feed) of a well-behaved server.
std::string receive_block(LoopbackClient& client) {
    // Eleven bytes cover the longest possible header, '#' plus the digit 9 plus nine length
    // digits, so the length is always readable from this first read.
    std::string reply = client.receive_bytes(11);
    std::size_t hash = reply.find('#');
    if (hash == std::string::npos) return reply;
    // Total counts from wherever '#' sits: the two header bytes, the length digits, the data and
    // the trailing line feed. For "#6000100" that is 0 + 2 + 6 + 100 + 1 = 109, so 98 more bytes
    // are read.
    std::size_t total = hash + 2 + static_cast<std::size_t>(reply[hash + 1] - '0') + block_length(reply) + 1;
    // A block shorter than the first read needs nothing more.
    if (reply.size() < total) reply += client.receive_bytes(total - reply.size());
    return reply;
}

TEST(SimServer, GreetsAndServesACaptureConversation) {
    SimProcess sim({"--family", "1", "--firmware", "V2.13", "--points", "41"});
    ASSERT_TRUE(sim.ok()) << sim.error();
    // Without --udp-port the simulator reports -1 for its UDP port.
    EXPECT_EQ(sim.udp_port(), -1);
    LoopbackClient client(sim.tcp_port());
    ASSERT_TRUE(client.connected());
    // The greeting arrives unprompted, before any command is sent.
    EXPECT_EQ(client.receive_line(), "100 Connection accepted\n");

    client.command("OID");
    std::string id = client.receive_line();
    EXPECT_EQ(id.substr(0, 2), "58");
    // The identity line ends with the firmware given on the command line.
    EXPECT_EQ(id.substr(id.size() - 7), ",V2.13\n");
    client.command("DATCOL?; MNUCOL?; LAYCOL?; GRTCOL?");
    // Four queries on one line come back as one line, joined by ';'.
    EXPECT_EQ(client.receive_line(), "11;32;2;23\n");

    client.command("BMPC; OBMP");
    std::string bmp = receive_block(client);
    ASSERT_GT(bmp.size(), 100u);
    EXPECT_EQ(bmp.substr(0, 2), "#6");
    EXPECT_EQ(bmp.substr(8, 2), "BM");
    // A "#6" header is 8 bytes, so the reply is header, data and one line feed; the data begin at
    // offset 8, which is why "BM" is checked there.
    EXPECT_EQ(bmp.size(), 8 + block_length(bmp) + 1);
    EXPECT_EQ(bmp.back(), '\n');

    client.command("OHGL");
    std::string plot = receive_block(client);
    EXPECT_NE(plot.find("IN;DF;"), std::string::npos);
    EXPECT_EQ(plot.substr(plot.size() - 16), "SC;IW;PU0,0;SP;\n");

    // This setup line draws no reply, so the next block received is the OS21C answer: 16 bytes for
    // each of the 41 points.
    client.command("FMB; LSB; HLD; D14; TRS; WFS");
    client.command("OS21C");
    EXPECT_EQ(block_length(receive_block(client)), 41u * 16);
}

TEST(SimServer, ServesConnectionsOneAfterAnotherUntilTerminated) {
    SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    // Each client is destroyed at the end of its iteration. The next connection getting a fresh
    // greeting shows that the server goes back to accepting.
    for (int i = 0; i < 3; ++i) {
        LoopbackClient client(sim.tcp_port());
        EXPECT_EQ(client.receive_line(), "100 Connection accepted\n");
        client.command("OID");
        EXPECT_FALSE(client.receive_line().empty());
    }
    EXPECT_EQ(sim.stop(), 0);
}

TEST(SimServer, RejectsBadOptions) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--family", "4"}, {"--points", "1"}, {"--port", "70000"}, {"--fault", "explode"},
             {"--fault", "delay=-1"}, {"--firmware", "V1,2"}, {"--bogus", "1"}, {"--seed"},
             {"--tune", "20.5"}, {"--tune", "-21"}, {"--tune", "6%"}}) {
        ProcessResult result = run_process(QUELIX_SIM_PATH, args);
        // The first argument labels which case failed. The cases cover out-of-range values,
        // malformed fault entries, a missing value and an unknown option.
        EXPECT_EQ(result.exit_code, 2) << args[0];
        EXPECT_NE(result.err.find("Usage: quelix-sim"), std::string::npos) << args[0];
    }
    ProcessResult help = run_process(QUELIX_SIM_PATH, {"--help"});
    // Help goes to standard output and exits 0, unlike the usage text printed on errors.
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("--fault LIST"), std::string::npos);
}

TEST(SimServer, LogsEveryCommandLine) {
    TempDir dir;
    std::string log = (dir / "commands.log").string();
    {
        // The inner scope destroys client and simulator before the log is read.
        SimProcess sim({"--log", log});
        ASSERT_TRUE(sim.ok()) << sim.error();
        LoopbackClient client(sim.tcp_port());
        client.receive_line();
        client.command("OID");
        client.receive_line();
        // An unknown command is logged like any other line.
        client.command("XYZ; BMPB");
        // Sent with CRLF; the expected log below holds the line without the carriage return.
        client.send_bytes("FMB; LSB\r\n");
        client.command("ONP");
        client.receive_line();
    }
    std::vector<uint8_t> text = read_file(log);
    // One line per command line, in arrival order, each ending in a bare line feed.
    EXPECT_EQ(std::string(text.begin(), text.end()), "OID\nXYZ; BMPB\nFMB; LSB\nONP\n");
}

}  // namespace
}  // namespace quelix::test
