// The VXI-11 client against the simulator's front end: link creation,
// writes with END, reads until END, read timeouts, the abort channel and the
// portmapper lookup.
#include "link/vxi11_client.h"
#include "vxi11_harness.h"

#include <gtest/gtest.h>

#include <string>

namespace quelix {
namespace {

using namespace std::chrono_literals;

// Without portmapper registration, tests reach the server only through core_port passed
// explicitly.
sim::Vxi11ServerOptions direct_options() {
    sim::Vxi11ServerOptions options;
    options.register_portmapper = false;
    return options;
}

// Copies only the first n bytes of the buffer.
std::string text(const std::vector<uint8_t>& bytes, std::size_t n) {
    return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

TEST(Vxi11Client, WritesAMessageAndReadsTheReplyUntilEnd) {
    test::Vxi11Harness harness(direct_options());
    ASSERT_TRUE(harness.started()) << harness.server().error();
    Vxi11Client client;
    ASSERT_EQ(client.open("127.0.0.1", "inst0", 5s, harness.server().core_port()), vxi11::kNoError);
    // The link-creation reply gives a maximum receive size of at least kMinMaxRecvSize.
    EXPECT_GE(client.max_recv_size(), vxi11::kMinMaxRecvSize);

    // The text without END, then the line feed that carries it.
    const std::string command = "OID";
    // The first write is sent without END and all 3 bytes are accepted; the server treats both
    // writes as one message.
    const Vxi11WriteResult w1 = client.write({reinterpret_cast<const uint8_t*>(command.data()), 3}, false, 1000);
    EXPECT_EQ(w1.error, vxi11::kNoError);
    EXPECT_EQ(w1.size, 3u);
    const uint8_t lf = '\n';
    EXPECT_EQ(client.write({&lf, 1}, true, 1000).error, vxi11::kNoError);

    // A short read stops at the request count, the next one at END.
    std::vector<uint8_t> buffer(64);
    // The reply "KX840,V3.1.4,SIM\n" is 17 bytes: asking for 6 stops at the request count, and the
    // next read returns the other 11 with END set.
    const Vxi11ReadResult r1 = client.read(buffer.data(), 6, 1000);
    EXPECT_EQ(r1.error, vxi11::kNoError);
    EXPECT_EQ(r1.reason, vxi11::kReasonRequestCount);
    EXPECT_EQ(text(buffer, r1.count), "KX840,");
    const Vxi11ReadResult r2 = client.read(buffer.data(), 64, 1000);
    EXPECT_EQ(r2.reason & vxi11::kReasonEnd, vxi11::kReasonEnd);
    EXPECT_EQ(text(buffer, r2.count), "V3.1.4,SIM\n");

    client.close();
    harness.stop();
    // The server recorded the two writes as a single message, without its line feed.
    EXPECT_EQ(harness.server().messages(), std::vector<std::string>{"OID"});
}

TEST(Vxi11Client, ReadWithoutReplyTimesOutAndAbortAbandonsADelayedReply) {
    sim::Vxi11ServerOptions options = direct_options();
    // A 10 s reply delay keeps any reply from arriving within the short reads below.
    options.reply_delay = 10s;
    test::Vxi11Harness harness(options);
    ASSERT_TRUE(harness.started()) << harness.server().error();
    Vxi11Client client;
    ASSERT_EQ(client.open("127.0.0.1", "inst0", 5s, harness.server().core_port()), vxi11::kNoError);

    std::vector<uint8_t> buffer(64);
    // With nothing written, a 10 ms read times out.
    EXPECT_EQ(client.read(buffer.data(), 64, 10).error, vxi11::kIoTimeout);

    const std::string command = "OID\n";
    ASSERT_EQ(client.write({reinterpret_cast<const uint8_t*>(command.data()), 4}, true, 1000).error,
              vxi11::kNoError);
    // The delayed reply is not there after 10 ms, so the read times out with no bytes; the abort
    // then goes over the abort channel, and the server counts exactly one.
    const Vxi11ReadResult pending = client.read(buffer.data(), 64, 10);
    EXPECT_EQ(pending.error, vxi11::kIoTimeout);
    EXPECT_EQ(pending.count, 0u);
    EXPECT_EQ(client.abort(), vxi11::kNoError);
    client.close();
    harness.stop();
    EXPECT_EQ(harness.server().aborts(), 1);
}

TEST(Vxi11Client, UnknownDeviceNameAndNoServerFail) {
    test::Vxi11Harness harness(direct_options());
    ASSERT_TRUE(harness.started()) << harness.server().error();
    Vxi11Client client;
    // The server refuses the device name "gpib0,6" with kInvalidAddress, and the client stays
    // closed.
    EXPECT_EQ(client.open("127.0.0.1", "gpib0,6", 5s, harness.server().core_port()), vxi11::kInvalidAddress);
    EXPECT_FALSE(client.is_open());
    harness.stop();
    // Nothing listens on the abort port once the server is gone... use a
    // closed port: the core channel cannot be reached.
    EXPECT_EQ(client.open("127.0.0.1", "inst0", 1s, 1), kVxi11RpcFailed);
    EXPECT_EQ(client.open("no.such.host.invalid", "inst0", 1s, 1), kVxi11RpcFailed);
}

TEST(Vxi11Client, FindsTheCoreChannelThroughThePortmapper) {
    if (!test::portmapper_available()) GTEST_SKIP() << "no portmapper (rpcbind) on loopback";
    sim::Vxi11ServerOptions options = direct_options();
    options.register_portmapper = true;
    test::Vxi11Harness harness(options);
    ASSERT_TRUE(harness.started()) << harness.server().error();
    // Only the loopback address is filled in, and portmapper_lookup must return the port the
    // harness registered for the core channel.
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(portmapper_lookup(peer, vxi11::kDeviceCore, 5s), harness.server().core_port());

    Vxi11Client client;
    // With no port given, open finds the core channel through the portmapper registration.
    ASSERT_EQ(client.open("127.0.0.1", "inst0", 5s), vxi11::kNoError);
    const std::string command = "OID\n";
    ASSERT_EQ(client.write({reinterpret_cast<const uint8_t*>(command.data()), 4}, true, 1000).error,
              vxi11::kNoError);
    std::vector<uint8_t> buffer(64);
    // A read with '\n' as the termination character ends on it and reports kReasonTermChar.
    const Vxi11ReadResult r = client.read(buffer.data(), 64, 1000, '\n');
    EXPECT_EQ(r.reason & vxi11::kReasonTermChar, vxi11::kReasonTermChar);
    EXPECT_EQ(text(buffer, r.count), "KX840,V3.1.4,SIM\n");
}

}  // namespace
}  // namespace quelix
