// Every capture type against quelix-sim under each wire fault: faults the
// link can read through give the very document a faultless analyser gives;
// the others fail with the message that says why and leave no document.
#include "program/capture.h"
#include "capture_fixture.h"
#include "link/link_messages.h"

#include <chrono>

namespace quelix::test {
namespace {

struct TypeCase {
    const char* name;
    uint16_t capture_type;
    uint16_t colour_scheme;
};

constexpr TypeCase kTypes[] = {
    {"bitmap", kCaptureBitmap, kSchemeColourOnWhite}, {"plot", kCapturePlot, kSchemeColourOnWhite},
    {"page", kCapturePrinterGraphics, kSchemeColourOnWhite}, {"tabular", kCaptureTabular, kSchemeBlackOnWhite},
    {"S2P", kCaptureS2p, kSchemeBlackOnWhite}, {"service log", kCaptureServiceLog, kSchemeBlackOnWhite},
};

// An analyser with colour queries and the page header query, and a small
// screen so that byte-by-byte replies stay quick.
std::vector<std::string> sim_arguments(const std::string& fault) {
    std::vector<std::string> args{"--family", "2", "--screen", "320x240", "--points", "51"};
    if (!fault.empty()) args.insert(args.end(), {"--fault", fault});
    return args;
}

// What a capture leaves: the document, with the page header of a page and
// without the date line of an S2P file.
std::string captured(const ProgramState& state) {
    const auto bytes = state.document.bytes();
    std::string text(bytes.begin(), bytes.end());
    if (state.settings.capture_type == kCaptureS2p) text.erase(0, text.find('\n') + 1);
    return text + "|" + state.pgr_header_text;
}

class SimFaults : public CaptureTest {
protected:
    // One capture of `type`. With `give_up`, the user presses Escape once
    // the capture has waited 300 ms for a reply (or for the greeting).
    int32_t capture_type(uint16_t port, const TypeCase& type, bool give_up = false) {
        state.settings.tcp_port = port;
        set_capture(type.capture_type, type.colour_scheme);
        const auto start = std::chrono::steady_clock::now();
        on_pump([this, start, give_up] {
            const uint16_t step = state.link.operation_code;
            if (give_up && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300) &&
                (step == kOpInputingString || step == kOpConnectingSocket)) {
                state.link.abort_request = 1;
            }
        });
        return capture(state);
    }
};

TEST_F(SimFaults, FaultsTheLinkReadsThroughGiveTheSameDocuments) {
    SimProcess plain(sim_arguments(""));
    ASSERT_TRUE(plain.ok()) << plain.error();
    std::vector<std::string> expected;
    for (const TypeCase& type : kTypes) {
        ASSERT_GT(capture_type(static_cast<uint16_t>(plain.tcp_port()), type), 0) << type.name;
        expected.push_back(captured(state));
    }
    // With byte-by-byte the second line is still arriving when the next
    // command is due.
    for (const char* fault : {"two-lines", "crlf", "leading-zeros", "byte-by-byte", "split-header",
                              "text-before-block", "two-lines,byte-by-byte",
                              "two-lines,crlf,leading-zeros,split-header,text-before-block"}) {
        SimProcess sim(sim_arguments(fault));
        ASSERT_TRUE(sim.ok()) << sim.error();
        state.identity = {};
        for (std::size_t i = 0; i < std::size(kTypes); ++i) {
            SCOPED_TRACE(std::string(fault) + ", " + kTypes[i].name);
            ASSERT_GT(capture_type(static_cast<uint16_t>(sim.tcp_port()), kTypes[i]), 0)
                << testing::PrintToString(host.messages);
            EXPECT_TRUE(captured(state) == expected[i]);
            EXPECT_TRUE(host.messages.empty());
        }
    }
}

// Over UDP every datagram is taken whole, however long, so a block whose
// header is split over two sends reads as over TCP.
TEST_F(SimFaults, UdpGivesTheDocumentsTcpGives) {
    SimProcess tcp(sim_arguments(""));
    ASSERT_TRUE(tcp.ok()) << tcp.error();
    std::vector<std::string> expected;
    for (const TypeCase& type : kTypes) {
        ASSERT_GT(capture_type(static_cast<uint16_t>(tcp.tcp_port()), type), 0) << type.name;
        expected.push_back(captured(state));
    }
    state.settings.protocol = kProtocolUdp;
    set_field_text(state.settings.ip_address, "127.0.0.2");
    for (const char* fault : {"", "split-header"}) {
        std::vector<std::string> args = sim_arguments(fault);
        args.insert(args.end(), {"--host", "127.0.0.2", "--udp-port", "0"});
        SimProcess sim(args);
        ASSERT_TRUE(sim.ok()) << sim.error();
        state.settings.udp_port = static_cast<uint16_t>(sim.udp_port());
        state.identity = {};
        for (std::size_t i = 0; i < std::size(kTypes); ++i) {
            SCOPED_TRACE(std::string(fault) + ", " + kTypes[i].name);
            ASSERT_GT(capture_type(0, kTypes[i]), 0) << testing::PrintToString(host.messages);
            EXPECT_TRUE(captured(state) == expected[i]);
            EXPECT_TRUE(host.messages.empty());
        }
    }
}

// Escape ends a UDP capture that waits for a reply within 200 ms, as over TCP.
TEST_F(SimFaults, EscapeEndsAUdpCaptureAtOnce) {
    std::vector<std::string> args = sim_arguments("stall");
    args.insert(args.end(), {"--host", "127.0.0.2", "--udp-port", "0"});
    SimProcess sim(args);
    ASSERT_TRUE(sim.ok()) << sim.error();
    state.settings.protocol = kProtocolUdp;
    set_field_text(state.settings.ip_address, "127.0.0.2");
    state.settings.udp_port = static_cast<uint16_t>(sim.udp_port());
    set_capture(kCaptureBitmap, kSchemeBlackOnWhite);
    std::chrono::steady_clock::time_point aborted_at{};
    on_pump([&] {
        if (state.link.abort_request == 0 && state.link.operation_code == kOpInputingString && host.pumps > 4) {
            state.link.abort_request = 1;
            aborted_at = std::chrono::steady_clock::now();
        }
    });
    EXPECT_EQ(capture(state), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - aborted_at, std::chrono::milliseconds(200));
    EXPECT_EQ(host.messages,
              std::vector<std::string>{socket_report_text(kOpInputingString, kErrorTerminatedFromKeyboard)});
    EXPECT_FALSE(state.document.present());
}

TEST_F(SimFaults, OtherFaultsFailEveryTypeWithTheirReason) {
    const std::string aborted = socket_report_text(kOpInputingString, kErrorTerminatedFromKeyboard);
    const struct {
        const char* fault;
        bool give_up;
        std::vector<std::string> messages;
    } cases[] = {
        {"bad-greeting", false, {std::string(kTextCantOpenSocket)}},
        {"no-greeting", true,
         {socket_report_text(kOpConnectingSocket, kErrorTerminatedFromKeyboard), std::string(kTextCantOpenSocket)}},
        {"stall", true, {aborted}},
        {"truncate", true, {aborted}},
        {"close-mid-reply", false, {socket_report_text(kOpInputingString, kErrorConnectionClosed)}},
        {"indefinite-block", false, {socket_report_text(kOpInputingString, kErrorNotABlock)}},
        {"zero-length-block", false, {socket_report_text(kOpInputingString, kErrorNotABlock)}},
    };
    for (const auto& c : cases) {
        SimProcess sim(sim_arguments(c.fault));
        ASSERT_TRUE(sim.ok()) << sim.error();
        for (const TypeCase& type : kTypes) {
            SCOPED_TRACE(std::string(c.fault) + ", " + type.name);
            state.document.assign({'o', 'l', 'd'});
            host.messages.clear();
            EXPECT_EQ(capture_type(static_cast<uint16_t>(sim.tcp_port()), type, c.give_up), -1);
            EXPECT_EQ(host.messages, c.messages);
            EXPECT_EQ(state.document.length(), 3);  // the shown document stays
            EXPECT_EQ(state.link.socket_handle, -1);
        }
    }
}

}  // namespace
}  // namespace quelix::test
