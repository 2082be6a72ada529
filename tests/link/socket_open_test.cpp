/*
 * Tests how the socket link opens: which greetings it accepts, and how it fails when the greeting
 * is wrong or missing or the port is refused. It also covers a socket that is already held, a
 * released socket library and a failed UDP bind. Each case runs against a LoopbackServer or a raw
 * socket, and checks the return code, link.socket_handle and the messages and beeps the headless
 * host got.
 */
#include "link/command_io.h"
#include "link/link_messages.h"
#include "link/socket_transport.h"
#include "link_fixture.h"

namespace quelix::test {
namespace {

using SocketOpen = LinkTest;

TEST_F(SocketOpen, AcceptsTheGreetingWithOrWithoutMoreText) {
    // The exact text "100 Connection accepted" opens the link whether or not more text and a line
    // end follow it.
    for (const std::string greeting : {"100 Connection accepted", "100 Connection accepted by QX-2 v3.1\r\n"}) {
        LoopbackServer server({}, greeting);
        EXPECT_EQ(connect_to(server), 0) << greeting;
        EXPECT_NE(link.socket_handle, -1);
        EXPECT_TRUE(host.messages.empty());
        EXPECT_EQ(link.opening_link, 0);
        EXPECT_FALSE(host.wait_cursor_shown());
        close_link(ctx);
    }
}

TEST_F(SocketOpen, RefusesOtherGreetingsWithoutATcpReport) {
    // A different code, a cut-short text and a change of case are each refused with only the
    // can't-open text, not a TCP/IP report, and no socket is left held.
    for (const std::string greeting : {"200 Busy\r\n", "100 Connection accepte", "100 connection accepted\r\n"}) {
        host.messages.clear();
        LoopbackServer server({}, greeting);
        EXPECT_EQ(connect_to(server), 1) << greeting;
        EXPECT_EQ(link.socket_handle, -1);
        EXPECT_EQ(host.messages, std::vector<std::string>{std::string(kTextCantOpenSocket)});
        EXPECT_FALSE(host.wait_cursor_shown());
    }
}

// Without a greeting the open waits until the abort three pumps on. It then shows the TCP/IP
// report for the keyboard termination while connecting, followed by the can't-open text, beeps
// once for each, and leaves link_wait at 0.
TEST_F(SocketOpen, NoGreetingWaitsUntilAbortThenReportsTwice) {
    LoopbackServer server({}, std::nullopt);
    abort_after_pumps(3);
    EXPECT_EQ(connect_to(server), 1);
    EXPECT_EQ(link.socket_handle, -1);
    EXPECT_EQ(link.link_wait, 0);
    EXPECT_EQ(link.socket_error_code, kErrorTerminatedFromKeyboard);
    EXPECT_EQ(host.messages, (std::vector<std::string>{
                                 "TCP/IP error while connecting socket\nTerminated from keyboard\n"
                                 "Ensure that:\n(1) The TCP/IP cable is connected\n"
                                 "(2) The TCP/IP address is set correctly",
                                 std::string(kTextCantOpenSocket)}));
    EXPECT_EQ(host.beeps, 2);
}

TEST_F(SocketOpen, ClosedWithoutGreetingOrRefusedIsRefusedAtOnce) {
    {
        // A server that closes without a greeting is refused at once, and so is a port nothing
        // listens on; each shows only the can't-open text.
        LoopbackServer server({close_connection()}, std::nullopt);
        EXPECT_EQ(connect_to(server), 1);
    }
    // Nothing listens on a port just released.
    uint16_t free_port;
    { LoopbackServer gone({}, std::nullopt); free_port = gone.port(); }
    settings.tcp_port = free_port;
    EXPECT_EQ(open_link(ctx), 1);
    EXPECT_EQ(host.messages,
              (std::vector<std::string>{std::string(kTextCantOpenSocket), std::string(kTextCantOpenSocket)}));
}

// After release_winsock the open still returns 0 but holds no socket; the first command then fails
// with 131, the undefined IBERR text, reported as an outputing failure.
TEST_F(SocketOpen, WithoutTheSocketLibraryTheFirstWaitFails) {
    release_winsock(ctx);
    LoopbackServer server({});
    EXPECT_EQ(connect_to(server), 0);
    EXPECT_EQ(link.socket_handle, -1);
    EXPECT_EQ(send_command(ctx, settings.gpib_address, "OID"), 1);
    EXPECT_EQ(host.messages, std::vector<std::string>{socket_report_text(kOpOutputingString, 131)});
}

// Opening again while a socket is held returns 0 and keeps the same handle.
TEST_F(SocketOpen, AHeldSocketIsKeptAsItIs) {
    LoopbackServer server({});
    ASSERT_EQ(connect_to(server), 0);
    const int held = link.socket_handle;
    EXPECT_EQ(open_link(ctx), 0);
    EXPECT_EQ(link.socket_handle, held);
}

TEST_F(SocketOpen, UdpBindFailureKeepsTheSocketHeld) {
    // A port taken without address sharing cannot be bound again.
    const int taken = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);

    settings.protocol = kProtocolUdp;
    settings.udp_port = ntohs(address.sin_port);
    // The failed bind returns 1 and shows only the can't-open text, yet the socket handle stays
    // set.
    EXPECT_EQ(open_link(ctx), 1);
    EXPECT_NE(link.socket_handle, -1);
    EXPECT_EQ(host.messages, std::vector<std::string>{std::string(kTextCantOpenSocket)});
    // The next capture finds it held and goes on with it.
    EXPECT_EQ(open_link(ctx), 0);
    ::close(taken);
}

}  // namespace
}  // namespace quelix::test
