/*
 * Runs commands and replies through the socket and UDP links against local peers. Each test
 * connects through the fixture, sends commands with send_command, and reads with read_reply_line,
 * ibnyinput or read_block_into; every call returns a status or a length and reports failures to
 * the host. Reads are cut short by an abort after a set number of pumps, by a peer that closes or
 * resets, or by a block that never finishes. Failed reads must leave no block memory, and every
 * failure adds one report to host.messages.
 */
#include "link/command_io.h"
#include "link/link_messages.h"
#include "link/socket_transport.h"
#include "link_fixture.h"

namespace quelix::test {
namespace {

using CommandIo = LinkTest;

// The report text for a closed connection during the given operation.
std::string closed_report(uint16_t operation) { return socket_report_text(operation, kErrorConnectionClosed); }

// An empty command puts nothing on the wire, so the server sees only two lines.
TEST_F(CommandIo, SendsTheTextThenALineFeedAndNothingForAnEmptyCommand) {
    LoopbackServer server({read_line(), read_line()});
    ASSERT_EQ(connect_to(server), 0);
    EXPECT_EQ(send_command(ctx, settings.gpib_address, "OID"), 0);
    // After a send the link records sending the end message as its current operation.
    EXPECT_EQ(link.operation_code, kOpSendingEndMessage);
    EXPECT_EQ(link.socket_count, 1);
    EXPECT_EQ(send_command(ctx, settings.gpib_address, ""), 0);
    EXPECT_EQ(send_command(ctx, settings.gpib_address, "PLOT;"), 0);
    EXPECT_EQ(server.lines(), (std::vector<std::string>{"OID", "PLOT;"}));
}

TEST_F(CommandIo, CommandAndReplyRoundTrip) {
    LoopbackServer server({read_line(), send_bytes("QX-2,1.04\n"), read_line(), send_bytes("#14DATA\n")});
    ASSERT_EQ(connect_to(server), 0);
    std::vector<char> line(200);
    ASSERT_EQ(send_command(ctx, settings.gpib_address, "OID"), 0);
    // The length returned is that of "QX-2,1.04" without its line feed: 9.
    EXPECT_EQ(read_reply_line(ctx, settings.gpib_address, line), 9);
    EXPECT_STREQ(line.data(), "QX-2,1.04");
    ASSERT_EQ(send_command(ctx, settings.gpib_address, "DATA?"), 0);
    std::vector<uint8_t> block;
    // "#14DATA": one length digit, 4, so the block is the four bytes "DATA".
    EXPECT_EQ(ibnyinput(ctx, settings.gpib_address, block), 4);
    EXPECT_EQ(std::string(block.begin(), block.end()), "DATA");
    EXPECT_EQ(link.operation_code, kOpInputingString);
}

TEST_F(CommandIo, AbortDuringABlockLeavesNoBlock) {
    // The header announces 10 data bytes but only "hello" comes, so the read waits until the
    // abort.
    LoopbackServer server({send_bytes("#210hello")});
    ASSERT_EQ(connect_to(server), 0);
    // Set three pumps ahead of the count at this point, after the read has begun waiting.
    abort_after_pumps(host.pumps + 3);
    std::vector<uint8_t> block;
    EXPECT_EQ(ibnyinput(ctx, settings.gpib_address, block), -1);
    EXPECT_EQ(block.capacity(), 0u);
    // The link is no longer marked as waiting once the abort has ended the read.
    EXPECT_EQ(link.link_wait, 0);
    EXPECT_EQ(host.messages, std::vector<std::string>{socket_report_text(kOpInputingString, 129)});
}

TEST_F(CommandIo, AbortDuringALineOrABlockIntoTheCallersBuffer) {
    // The header promises 5 bytes and only two arrive; both reads below then wait on the same
    // connection until their abort.
    LoopbackServer server({send_bytes("#15he")});
    ASSERT_EQ(connect_to(server), 0);
    abort_after_pumps(host.pumps + 3);
    std::vector<uint8_t> buffer(64);
    EXPECT_EQ(read_block_into(ctx, settings.gpib_address, buffer), -1);
    std::vector<char> line(64, 'Q');
    abort_after_pumps(host.pumps + 3);
    EXPECT_EQ(read_reply_line(ctx, settings.gpib_address, line), -1);
    // The line buffer was filled with 'Q' beforehand; after the failed read it holds an empty
    // string.
    EXPECT_STREQ(line.data(), "");
    EXPECT_EQ(host.messages.size(), 2u);
}

TEST_F(CommandIo, APeerThatClosesFailsEveryReadAtOnce) {
    // After the server closes, each of the three reads fails at once, with no abort needed.
    LoopbackServer server({send_bytes("#210hel"), close_connection()});
    ASSERT_EQ(connect_to(server), 0);
    std::vector<uint8_t> block;
    EXPECT_EQ(ibnyinput(ctx, settings.gpib_address, block), -1);
    EXPECT_EQ(block.capacity(), 0u);
    std::vector<char> line(64);
    EXPECT_EQ(read_reply_line(ctx, settings.gpib_address, line), -1);
    std::vector<uint8_t> buffer(64);
    EXPECT_EQ(read_block_into(ctx, settings.gpib_address, buffer), -1);
    const std::string closed = closed_report(kOpInputingString);
    EXPECT_EQ(host.messages, (std::vector<std::string>{closed, closed, closed}));
    // The full report text the host shows for a closed connection.
    EXPECT_EQ(closed,
              "TCP/IP error while inputing a string\nConnection closed by the analyser\n"
              "Ensure that:\n(1) The TCP/IP cable is connected\n(2) The TCP/IP address is set correctly");
}

TEST_F(CommandIo, AResetConnectionIsReportedLikeAClosedOne) {
    // The server takes the command, sends part of a block, drains what it receives, then resets
    // the connection.
    LoopbackServer server({read_line(), send_bytes("#210hel"), drain(), reset_connection()});
    ASSERT_EQ(connect_to(server), 0);
    ASSERT_EQ(send_command(ctx, settings.gpib_address, "OBMP"), 0);
    std::vector<uint8_t> block;
    EXPECT_EQ(ibnyinput(ctx, settings.gpib_address, block), -1);
    EXPECT_EQ(block.capacity(), 0u);
    EXPECT_EQ(host.messages,
              std::vector<std::string>{socket_report_text(kOpInputingString, kErrorConnectionReset)});
    // Only the part before the shared "Ensure that" advice differs from the closed-connection
    // report.
    EXPECT_EQ(host.messages[0].substr(0, host.messages[0].find("\nEnsure")),
              "TCP/IP error while inputing a string\nConnection reset by the analyser");
    // Sending to the reset connection fails with a report too.
    host.messages.clear();
    // A send on the reset connection fails with status 1.
    EXPECT_EQ(send_command(ctx, settings.gpib_address, "OID"), 1);
    ASSERT_EQ(host.messages.size(), 1u);
    // rfind at position 0 is a prefix test: the report must start with the outputing-a-string
    // line.
    EXPECT_EQ(host.messages[0].rfind("TCP/IP error while outputing a string\n", 0), 0u) << host.messages[0];
}

TEST_F(CommandIo, OtherProtocolsFailWithTheirTransportsMessage) {
    const std::pair<uint16_t, std::string_view> cases[] = {
        {kProtocolGpib, kTextCantFindGpibBoard},
        {kProtocolUsb, kTextCantLoadVisa},
        {kProtocolVxi11, kTextCantLoadVisa},
    };
    // No driver library of either kind can be loaded.
    link.gpib_driver.use_library("/nonexistent/libgpib.so.0");
    // Pointing both drivers at missing libraries makes every non-socket protocol fail to open.
    link.visa_library.use_library("/nonexistent/libvisa.so");
    for (const auto& [protocol, message] : cases) {
        SCOPED_TRACE("protocol " + std::to_string(protocol));
        host.messages.clear();
        settings.protocol = protocol;
        EXPECT_EQ(open_capture_link(ctx), 1) << protocol;
        // Failed opens of these protocols leave link errors quiet, yet the one report below still
        // reaches the host.
        EXPECT_EQ(link.quiet_link_errors, 1);
        EXPECT_EQ(host.messages, std::vector<std::string>{std::string(message)});
    }
}

TEST_F(CommandIo, UdpExchange) {
    UdpPeer peer({"QX-2,1.04\n", "#15hello\n"});
    settings.protocol = kProtocolUdp;
    // A second loopback address, used for the UDP exchange.
    set_field_text(settings.ip_address, "127.0.0.2");
    settings.udp_port = peer.port();
    ASSERT_EQ(open_capture_link(ctx), 0);
    EXPECT_EQ(link.quiet_link_errors, 0);

    std::vector<char> line(64);
    ASSERT_EQ(send_command(ctx, settings.gpib_address, "OID"), 0);
    EXPECT_EQ(read_reply_line(ctx, settings.gpib_address, line), 9);
    EXPECT_STREQ(line.data(), "QX-2,1.04");
    ASSERT_EQ(send_command(ctx, settings.gpib_address, "DATA?"), 0);
    std::vector<uint8_t> block;
    // "#15hello": one length digit, 5, so the block is "hello".
    EXPECT_EQ(ibnyinput(ctx, settings.gpib_address, block), 5);
    EXPECT_EQ(std::string(block.begin(), block.end()), "hello");
    // Text and line feed go as datagrams of their own.
    EXPECT_EQ(peer.datagrams(), (std::vector<std::string>{"OID", "\n", "DATA?", "\n"}));
    EXPECT_TRUE(host.messages.empty());
}

// A datagram socket throws away what a receive does not take: every
// datagram is taken whole, so a block in one 60 KB datagram reads like one
// in many small ones.
TEST_F(CommandIo, UdpBlockInOneLongDatagram) {
    std::string data(60000, '\0');
    // Each byte is i times 7 cut down to a char, so the data repeats with a short period and
    // includes zero bytes.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    // The first datagram carries the whole block and, after its line feed, a further line; the
    // second has text before the header. "#560000" announces 5 length digits and 60000 data bytes.
    UdpPeer peer({"#560000" + data + "\nQX-2,1.04\n", "text #560000" + data + "\n"});
    settings.protocol = kProtocolUdp;
    set_field_text(settings.ip_address, "127.0.0.2");
    settings.udp_port = peer.port();
    ASSERT_EQ(open_capture_link(ctx), 0);

    ASSERT_EQ(send_command(ctx, settings.gpib_address, "OBMP"), 0);
    std::vector<uint8_t> block;
    ASSERT_EQ(ibnyinput(ctx, settings.gpib_address, block), 60000);
    EXPECT_TRUE(std::string(block.begin(), block.end()) == data);
    ASSERT_EQ(send_command(ctx, settings.gpib_address, "OBMP"), 0);
    // The buffer is larger than the block; the read returns only the 60000 data bytes.
    std::vector<uint8_t> buffer(70000);
    ASSERT_EQ(read_block_into(ctx, settings.gpib_address, buffer), 60000);
    EXPECT_TRUE(std::string(buffer.begin(), buffer.begin() + 60000) == data);
    EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace quelix::test
