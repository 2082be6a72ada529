/*
 * Switches the link between interface kinds and opens and closes capture links on a fresh session.
 * apply_interface_change compares the settings before the change with the current ones and starts
 * or releases the socket library, the VISA resource manager and the GPIB descriptor to match.
 * Tests check the flags in the session after each step and that no report reaches the host.
 * open_capture_link drops any open GPIB descriptor, and shut_down_link also stops the socket
 * library.
 */
#include "link/link_messages.h"
#include "link_fixture.h"

namespace quelix::test {
namespace {

using LinkControl = LinkTest;

TEST_F(LinkControl, InterfaceChangeBetweenKinds) {
    // The fixture's SetUp already started the socket library.
    ASSERT_EQ(link.winsock_started, 1);
    LoopbackServer server({});
    ASSERT_EQ(connect_to(server), 0);

    // TCP/IP to UDP stays within the socket kind: nothing restarts.
    Settings before = settings;
    settings.protocol = kProtocolUdp;
    // TCP/IP and UDP share the socket link kind, so the open socket is kept.
    apply_interface_change(ctx, before);
    EXPECT_EQ(link.link_kind, kLinkSocket);
    EXPECT_EQ(link.winsock_started, 1);
    EXPECT_NE(link.socket_handle, -1);

    // To USB: the socket link is released and the VISA resource manager
    // (the built-in one here) is opened.
    before = settings;
    settings.protocol = kProtocolUsb;
    apply_interface_change(ctx, before);
    EXPECT_EQ(link.link_kind, kLinkVisa);
    EXPECT_EQ(link.winsock_started, 0);
    EXPECT_EQ(link.socket_handle, -1);
    // Leaving the socket kind stops the socket library and closes the socket before VISA opens.
    EXPECT_EQ(link.visa_rm_open, 1);

    // Back to TCP/IP: VISA is released.
    before = settings;
    settings.protocol = kProtocolTcp;
    apply_interface_change(ctx, before);
    EXPECT_EQ(link.link_kind, kLinkSocket);
    EXPECT_EQ(link.winsock_started, 1);
    EXPECT_EQ(link.visa_rm_open, 0);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(LinkControl, VisaThatCannotStartIsReported) {
    link.visa_library.use_library("/nonexistent/libvisa.so");
    const Settings before = settings;
    settings.protocol = kProtocolUsb;
    // A VISA library that cannot load leaves the resource manager closed and reports once.
    apply_interface_change(ctx, before);
    EXPECT_EQ(link.visa_rm_open, 0);
    EXPECT_EQ(host.messages, std::vector<std::string>{std::string(kTextCantLoadVisa)});
}

TEST_F(LinkControl, InterfaceChangeOfBoardAndCableLength) {
    link.gpib_descriptor = 3;
    link.hs488_use_flag = 0;
    Settings before = settings;
    settings.hs488_metres = before.hs488_metres;
    // Nothing in the board or cable length changed, so the descriptor and the HS488 flag are left
    // alone.
    apply_interface_change(ctx, before);
    EXPECT_EQ(link.gpib_descriptor, 3);
    EXPECT_EQ(link.hs488_use_flag, 0);

    settings.gpib_board = static_cast<uint16_t>(before.gpib_board + 1);
    settings.hs488_metres = 7;
    // A new board number drops the descriptor to -1; a cable length of 7 m turns HS488 use on.
    apply_interface_change(ctx, before);
    EXPECT_EQ(link.gpib_descriptor, -1);
    EXPECT_EQ(link.hs488_use_flag, 1);

    link.hs488_use_flag = 0;
    before = settings;
    settings.hs488_metres = 0;
    // A cable length of 0 leaves HS488 use off.
    apply_interface_change(ctx, before);
    EXPECT_EQ(link.hs488_use_flag, 0);
}

TEST_F(LinkControl, CaptureOpensQuietlyAndClosesEverything) {
    LoopbackServer server({});
    settings.tcp_port = server.port();
    link.gpib_descriptor = 5;
    // The descriptor set to 5 beforehand is gone after a capture open, which also keeps link
    // errors reported and ends the opening state.
    ASSERT_EQ(open_capture_link(ctx), 0);
    EXPECT_EQ(link.quiet_link_errors, 0);
    EXPECT_EQ(link.gpib_descriptor, -1);
    EXPECT_EQ(link.opening_link, 0);
    close_link(ctx);
    EXPECT_EQ(link.socket_handle, -1);

    LoopbackServer second({});
    settings.tcp_port = second.port();
    ASSERT_EQ(open_capture_link(ctx), 0);
    // Unlike close_link, shutting down also stops the socket library and sets link errors back to
    // quiet.
    shut_down_link(ctx);
    EXPECT_EQ(link.socket_handle, -1);
    EXPECT_EQ(link.winsock_started, 0);
    EXPECT_EQ(link.quiet_link_errors, 1);
    EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace quelix::test
