// quelix-sim answering UDP datagrams to their sender.
#include "loopback_client.h"
#include "support/sim_process.h"

#include <gtest/gtest.h>

namespace quelix::test {
namespace {

TEST(SimUdp, AnswersDatagramsToTheirSender) {
    SimProcess sim({"--udp-port", "0", "--family", "2", "--points", "101"});
    ASSERT_TRUE(sim.ok()) << sim.error();
    ASSERT_GT(sim.udp_port(), 0);
    LoopbackClient client(sim.udp_port(), true);
    // The command text and its line feed travel as datagrams of their own.
    client.command("OID");
    EXPECT_EQ(client.receive().substr(0, 6), "KX8206");

    // A block: the first datagram fits a block reader's 512-byte search,
    // the data never share a datagram with the line feed after them.
    client.command("FMB; LSB; OFV");
    std::vector<std::string> datagrams;
    std::size_t total = 0;
    while (total < 5 + 808 + 1) {
        std::string d = client.receive(2000);
        if (d.empty()) break;
        total += d.size();
        datagrams.push_back(d);
    }
    ASSERT_GE(datagrams.size(), 3u);
    EXPECT_EQ(datagrams.front().substr(0, 5), "#3808");
    EXPECT_LE(datagrams.front().size(), 512u);
    EXPECT_EQ(datagrams.back(), "\n");
    EXPECT_EQ(total, 5u + 808 + 1);
}

TEST(SimUdp, CarriesAWholeBitmap) {
    SimProcess sim({"--udp-port", "0", "--family", "1"});
    ASSERT_TRUE(sim.ok()) << sim.error();
    LoopbackClient client(sim.udp_port(), true);
    client.command("BMPT; OBMP");
    std::string all;
    while (true) {
        std::string d = client.receive(2000);
        if (d.empty()) break;
        all += d;
        if (d == "\n") break;
    }
    // 640 x 480 at 24 bits: 921600 bytes of rows and 54 of headers.
    EXPECT_EQ(all.substr(0, 8), "#6921654");
    EXPECT_EQ(all.size(), 8u + 921654 + 1);
}

// A client bound to the simulator's own address and port sends from it, so
// the simulator cannot answer it: it says how to set up instead.
TEST(SimUdp, AClientOnTheSimulatorsOwnAddressIsToldToUseAnother) {
    SimProcess sim({"--udp-port", "0"});
    ASSERT_TRUE(sim.ok()) << sim.error();
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(sim.udp_port()));
    // The simulator shares its port, as the capture's bind needs.
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < 2; ++i) sendto(fd, "OID\n", 4, 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 500), 0) << "no reply";
    close(fd);
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_EQ(sim.standard_error(), "quelix-sim: a UDP client shares 127.0.0.1:" + std::to_string(sim.udp_port()) +
                                        " with the simulator and cannot get replies; start the simulator on another"
                                        " address, e.g. --host 127.0.0.2\n");
}

}  // namespace
}  // namespace quelix::test
