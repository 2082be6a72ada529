// Captures from scripted analysers whose replies are not what was asked:
// each one fails with the message that says why and leaves no document,
// and one Escape ends the capture at every stage.
#include "program/capture.h"
#include "capture/display_colours.h"
#include "capture/pgr_header.h"
#include "capture/s2p_capture.h"
#include "capture_fixture.h"
#include "core/byte_order.h"
#include "link/link_messages.h"

#include <chrono>
#include <limits>

namespace quelix::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Points per trace, so a good trace is 3 complex values, 6 doubles, 48 bytes.
constexpr int kPoints = 3;
// kStatus carries kPoints among its fields; the status cases below cut or alter its fields to
// break it.
const std::string kStatus = "11;0;21;0;12;0;22;0;50;3;1;2\n";

// Each value is written as 8 little-endian bytes; 6 doubles make 48 bytes, framed by block_of as
// "#248" followed by the data and a line feed.
std::string doubles_block(std::vector<double> values) {
    std::string bytes(values.size() * 8, '\0');
    for (std::size_t i = 0; i < values.size(); ++i) put_le_double(reinterpret_cast<uint8_t*>(&bytes[i * 8]), values[i]);
    return block_of(bytes);
}

// `count` trace points of 0.5 + 0i, or frequencies from 1 GHz.
std::string trace(int count) { return doubles_block(std::vector<double>(static_cast<std::size_t>(count) * 2, 0.5)); }
// Frequencies count up in 1 GHz steps: count 3 gives 1e9, 2e9 and 3e9 in a 24-byte block.
std::string frequencies(int count) {
    std::vector<double> hz;
    for (int i = 0; i < count; ++i) hz.push_back(1e9 * (i + 1));
    return doubles_block(hz);
}

// An older analyser's S2P conversation: identity, status, set-up, then the
// replies to the four trace queries and the frequency query.
std::vector<ServerStep> s2p_script(const std::string& status, const std::vector<std::string>& replies) {
    // Reads the identity query and answers, reads the status query and answers, reads the set-up
    // line without answering, then answers one query per reply; the script ends after the last
    // reply.
    std::vector<ServerStep> steps{read_line(), send_bytes("5862A,1,V1.50\n"), read_line(), send_bytes(status),
                                  read_line()};
    for (const std::string& reply : replies) steps.insert(steps.end(), {read_line(), send_bytes(reply)});
    return steps;
}

// The message text the link reports for a socket error during an operation, reading a string by
// default.
std::string report(int32_t error, uint16_t operation = kOpInputingString) {
    return socket_report_text(operation, static_cast<uint16_t>(error));
}

struct HostileCase {
    const char* name;
    uint16_t capture_type;
    std::vector<ServerStep> steps;
    std::string message;
};

using HostileReplies = CaptureTest;

// Each case gets a fresh scripted server on a new port; the server is destroyed at the end of its
// iteration.
TEST_F(HostileReplies, FailTheCaptureWithTheirReasonAndLeaveNoDocument) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::string good = trace(kPoints);
    // Worked sizes: trace(2) is 32 bytes, short of the 48 needed; 49 zero bytes are one byte over;
    // trace(40) is 640 bytes; "#10" declares a zero-length block and "#0" an indefinite one, both
    // rejected as not a block.
    const HostileCase cases[] = {
        {"an error line for a trace", kCaptureS2p, s2p_script(kStatus, {"-113,\"Undefined header\"\n"}),
         report(kErrorNotABlock)},
        {"two of three points", kCaptureS2p, s2p_script(kStatus, {trace(2)}), kTextS2pTraceCorrupt},
        {"a byte more than the points", kCaptureS2p, s2p_script(kStatus, {good, block_of(std::string(49, '\0'))}),
         kTextS2pTraceCorrupt},
        {"a block far longer than the trace buffer", kCaptureS2p, s2p_script(kStatus, {good, good, trace(40)}),
         report(kErrorBlockTooLong)},
        {"an empty block", kCaptureS2p, s2p_script(kStatus, {"#10\n"}), report(kErrorNotABlock)},
        {"an indefinite block", kCaptureS2p, s2p_script(kStatus, {"#0" + std::string(48, 'x') + "\n"}),
         report(kErrorNotABlock)},
        {"a trace value that is not a number", kCaptureS2p,
         s2p_script(kStatus, {doubles_block({0.5, 0.5, std::nan(""), 0.5, 0.5, 0.5})}), kTextS2pTraceCorrupt},
        {"frequencies short of the points", kCaptureS2p, s2p_script(kStatus, {good, good, good, good, frequencies(2)}),
         kTextS2pFrequenciesCorrupt},
        {"an infinite frequency", kCaptureS2p,
         s2p_script(kStatus, {good, good, good, good, doubles_block({1e9, inf, 3e9})}), kTextS2pFrequenciesCorrupt},
        {"hello to every query", kCaptureS2p, {read_line(), send_bytes("hello\n"), read_line(), send_bytes("hello\n")},
         kTextBadPointCount},
        {"a status without a point count", kCaptureS2p, s2p_script("11;0;21;0;12;0;22;0;50\n", {}), kTextBadPointCount},
        {"an infinite delay", kCaptureS2p, s2p_script("11;inf;21;0;12;0;22;0;50;3;1;2\n", {}), kTextS2pStatusCorrupt},
        {"the connection reset after the identity query", kCaptureS2p, {read_line(), reset_connection()},
         report(kErrorConnectionReset)},
        {"a garbage identity, then the end", kCaptureBitmap,
         {read_line(), send_bytes("\x01\x7f garbage\n"), read_line(), close_connection()},
         report(kErrorConnectionClosed)},
        {"#0 where a bitmap is due", kCaptureBitmap,
         {read_line(), send_bytes("5862A,1,V1.50\n"), read_line(), send_bytes("#0BM\n")}, report(kErrorNotABlock)},
        {"#A where a plot is due", kCapturePlot,
         {read_line(), send_bytes("5862A,1,V1.50\n"), read_line(), send_bytes("#A1IN;\n")}, report(kErrorNotABlock)},
        {"a page header longer than its buffer", kCapturePrinterGraphics,
         {read_line(), send_bytes("KX8206,1,V2.40\n"), read_line(), send_bytes(block_of(std::string(3000, 'h')))},
         report(kErrorBlockTooLong)},
        {"tabular data without the page header lines", kCapturePrinterGraphics,
         {read_line(), send_bytes("5862A,1,V1.50\n"), read_line(), send_bytes(block_of("MODEL: 5862A\r\n"))},
         kTextNoPgrHeader},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the identity makes each capture start with the identity query, which every
        // script expects first.
        state.identity = {};
        // An old tabular document is put in place so the test can see that a failed capture leaves
        // it as it was.
        state.document.assign({'o', 'l', 'd'});
        state.document_type = kCaptureTabular;
        host.messages.clear();
        ScriptedAnalyser server(c.steps);
        state.settings.tcp_port = server.port();
        set_capture(c.capture_type, kSchemeBlackOnWhite);
        // Failure returns -1, with exactly one message naming the reason.
        EXPECT_EQ(capture(state), -1);
        EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(state.document.length(), 3);  // the shown document stays
        EXPECT_EQ(state.document_type, kCaptureTabular);
        // A socket handle of -1 means the link was closed.
        EXPECT_EQ(state.link.socket_handle, -1);
    }
}

struct AbortCase {
    const char* name;
    uint16_t capture_type;
    std::vector<ServerStep> steps;
    std::vector<std::string> commands;  // what the analyser heard
    std::vector<std::string> messages;
};

using CaptureAbort = CaptureTest;

// Escape at one stage: the capture ends there within 200 ms, with
// "Terminated from keyboard", no document and the link closed.
TEST_F(CaptureAbort, EndsTheCaptureAtEveryStage) {
    const std::string family2 = "KX8206,1,V2.40\n";
    // 16 KiB of filler for scripts that stream without end.
    const std::string flood(16384, 'x');
    const std::string aborted = report(kErrorTerminatedFromKeyboard);
    // Each script either stops after reading the last command and sends nothing more, or streams
    // without end; "#6900000" declares a 900000-byte block, and "#13IN;" is a complete 3-byte
    // block followed by a flood.
    const AbortCase cases[] = {
        {"identification", kCaptureBitmap, {read_line()}, {"OID"}, {aborted}},
        {"colour query", kCapturePlot, {read_line(), send_bytes(family2), read_line()},
         {"OID", std::string(kDisplayColourQuery)}, {aborted}},
        {"header query", kCapturePrinterGraphics,
         {read_line(), send_bytes(family2), read_line(), send_bytes("1;2;3;4\n"), read_line()},
         {"OID", std::string(kDisplayColourQuery), " OHDR "}, {aborted}},
        {"a block pouring in", kCapturePlot,
         {read_line(), send_bytes("5862A,1,V1.50\n"), read_line(), send_bytes("#6900000"), stream_forever(flood, 0)},
         {"OID", "OHGL"}, {aborted}},
        {"a flood after a block", kCapturePlot,
         {read_line(), send_bytes("5862A,1,V1.50\n"), read_line(), send_bytes("#13IN;"), stream_forever(flood, 0)},
         {"OID", "OHGL"}, {aborted}},
        {"a byte-by-byte dribble", kCaptureBitmap,
         {read_line(), send_bytes("5862A,1,V1.50\n"), read_line(), send_bytes("#6900000"), stream_forever("B", 1)},
         {"OID", "BMPB; OBMP"}, {aborted}},
    };
    for (const AbortCase& c : cases) {
        SCOPED_TRACE(c.name);
        state.identity = {};
        host.messages.clear();
        ScriptedAnalyser server(c.steps);
        state.settings.tcp_port = server.port();
        set_capture(c.capture_type, c.capture_type == kCaptureBitmap ? kSchemeBlackOnWhite : kSchemeColourOnWhite);
        // The last command has reached the analyser when the user presses Escape.
        Clock::time_point aborted_at{};
        // The press waits until the server has heard every expected command and the pump count is
        // a multiple of 8; aborted_at records the moment.
        on_pump([&] {
            if (state.link.abort_request == 0 && server.heard().size() == c.commands.size() && host.pumps % 8 == 0) {
                state.link.abort_request = 1;
                aborted_at = Clock::now();
            }
        });
        EXPECT_EQ(capture(state), -1);
        // If the hook never fires, aborted_at stays at the clock's epoch and this check fails.
        EXPECT_LT(Clock::now() - aborted_at, 200ms);
        EXPECT_EQ(server.heard(), c.commands);
        EXPECT_EQ(host.messages, c.messages);
        EXPECT_FALSE(state.document.present());
        EXPECT_EQ(state.link.socket_handle, -1);
    }
}

TEST_F(CaptureAbort, EndsAWaitForTheGreeting) {
    // With no steps the server never sends its greeting, so the capture stays waiting for it.
    LoopbackServer server({}, std::nullopt);
    state.settings.tcp_port = server.port();
    set_capture(kCaptureBitmap, kSchemeBlackOnWhite);
    on_pump([this] {
        // Escape on the fourth pump lands in that wait for the greeting.
        if (host.pumps == 4) state.link.abort_request = 1;
    });
    EXPECT_EQ(capture(state), -1);
    // The abort is reported for the connect operation, followed by the could-not-open-socket
    // message.
    EXPECT_EQ(host.messages, (std::vector<std::string>{report(kErrorTerminatedFromKeyboard, kOpConnectingSocket),
                                                       std::string(kTextCantOpenSocket)}));
    EXPECT_FALSE(state.document.present());
    EXPECT_EQ(state.link.socket_handle, -1);
}

}  // namespace
}  // namespace quelix::test
