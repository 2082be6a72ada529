// The GPIB transport against the fake NI-488.2 library: board set-up, the
// command bytes of addressing, command and reply I/O, and every failure
// path with its message and the reconfiguration before it.
#include "core/headless_host.h"
#include "core/settings.h"
#include "fake_gpib.h"
#include "link/command_io.h"
#include "link/gpib_timeout.h"
#include "link/gpib_transport.h"
#include "link/link_control.h"
#include "link/link_messages.h"
#include "link/link_session.h"
#include "support/analyser_replies.h"
#include "support/pump_guard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace quelix {
namespace {

// Remembers the driver calls made before each message was shown.
class RecordingHost : public HeadlessHost {
public:
    // Takes a snapshot of the fake's whole log at each shown message. Tests can then check which
    // driver calls, such as the board's set-up, ran before the report appeared.
    explicit RecordingHost(const test::FakeGpib& fake) : fake_(fake) {}
    void show_message(std::string_view text) override {
        log_at_message.push_back(fake_.log());
        HeadlessHost::show_message(text);
    }
    std::vector<std::string> log_at_message;

private:
    const test::FakeGpib& fake_;
};

class GpibTransport : public ::testing::Test {
protected:
    // fake is declared before host, so the library is loaded and reset before host takes a
    // reference to it. ctx is declared last, after link, settings and host, which it binds.
    GpibTransport() : host(fake), ctx{link, settings, host} {
        // The driver opens the same library file as fake. HS488 is off, so no test sends its bytes
        // unless it turns them on.
        link.gpib_driver.use_library(fake.path());
        settings.protocol = kProtocolGpib;
        settings.gpib_address = 6;
        settings.gpib_board = 0;
        settings.hs488_metres = 0;
        link.hs488_use_flag = 0;
    }

    // In these tests 0 means the link opened and 1 means it failed.
    uint16_t open() { return open_capture_link(ctx); }

    // The lines of the fake's log after the last one starting with `marker`.
    static std::vector<std::string> lines_after(const std::string& log, const std::string& marker) {
        std::vector<std::string> lines;
        // Splits the log at line feeds, the same way FakeGpib::calls does.
        for (std::size_t pos = 0; pos < log.size();) {
            const std::size_t end = log.find('\n', pos);
            lines.push_back(log.substr(pos, end - pos));
            pos = end + 1;
        }
        std::size_t last = lines.size();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Keeps the index of the last matching line, so the result holds only the calls after
            // the latest occurrence of the marker.
            if (lines[i].rfind(marker, 0) == 0) last = i;
        }
        // If no line matches, last stays equal to the line count and the result is empty.
        return last == lines.size() ? std::vector<std::string>{}
                                    : std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                                                               lines.end());
    }

    test::FakeGpib fake;
    RecordingHost host;
    Settings settings = start_settings();
    LinkSession link;
    LinkContext ctx;
};

TEST_F(GpibTransport, OpenFindsTheBoardByNumberAndConfiguresIt) {
    settings.gpib_board = 2;
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(link.quiet_link_errors, 0);
    EXPECT_EQ(fake.calls("ibfind"), std::vector<std::string>{"ibfind GPIB2"});
    // These are the twelve set-up calls after ibfind. The reconfiguration tests below count 12
    // lines because this same sequence runs again after a failure.
    const std::vector<std::string> expected = {"ibpad 0",  "ibsad 0",       "ibtmo 0", "ibeos 0",
                                               "ibeot 0",  "ibconfig 17 1", "ibrsc 1", "ibsic",
                                               "ibconfig 7 0", "ibsre 1",   "ibconfig 9 1", "ibdma 1"};
    EXPECT_EQ(lines_after(fake.log(), "ibfind"), expected);
    // Closing takes the board offline with one ibonl 0 and sets the descriptor back to -1.
    close_link(ctx);
    EXPECT_EQ(fake.calls("ibonl"), std::vector<std::string>{"ibonl 0"});
    EXPECT_EQ(link.gpib_descriptor, -1);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(GpibTransport, Hs488BytesGoOutOnceWithTheFirstAddressing) {
    settings.hs488_metres = 3;
    link.hs488_use_flag = 1;
    // The reply is 12 characters plus a line feed. read_reply_line returns those 12 characters
    // without the line feed.
    fake.script("OID", "KX840,V3.1.4\n");
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(send_command(ctx, 6, "OID"), 0);
    char line[64];
    EXPECT_EQ(read_reply_line(ctx, 6, line), 12);
    EXPECT_STREQ(line, "KX840,V3.1.4");
    ASSERT_EQ(send_command(ctx, 6, "OID"), 0);
    // The first addressing carries two extra bytes, 31 and 99. The reply read uses the talker
    // sequence, and the second command goes out without the extra bytes, because the flag is
    // cleared after the first use.
    const std::vector<std::string> expected = {"ibcmda 63 95 31 99 38 64", "ibcmda 63 95 70 32",
                                               "ibcmda 63 95 38 64"};
    EXPECT_EQ(fake.calls("ibcmda"), expected);
    EXPECT_EQ(link.hs488_use_flag, 0);
}

TEST_F(GpibTransport, TalkerAddressingWithoutHs488) {
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(gpib_address_talker(ctx, 6), 0);
    EXPECT_EQ(fake.calls("ibcmda"), std::vector<std::string>{"ibcmda 63 95 70 32"});
    // operation_code records the step in progress, and the error reports are named after it.
    EXPECT_EQ(link.operation_code, kOpSendingTalkAddress);
}

TEST_F(GpibTransport, CommandTextGoesWithoutEoiAndItsLineFeedWithEoi) {
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(send_command(ctx, 6, "OID"), 0);
    // The command text is written with EOI off. EOI is then turned on, and the line feed goes out
    // alone in a one-byte write carrying EOI.
    EXPECT_EQ(lines_after(fake.log(), "ibcmda"),
              (std::vector<std::string>{"ibeot 0", "ibwrta 3", "ibeot 1", "ibwrta 1 EOI"}));
    EXPECT_EQ(fake.messages(), "OID\n");
    // An empty command writes nothing, so the count of ibwrta calls stays at 2.
    EXPECT_EQ(send_command(ctx, 6, ""), 0);
    EXPECT_EQ(fake.calls("ibwrta").size(), 2u);
}

TEST_F(GpibTransport, BlocksAreReadIntoNewAndCallerBuffers) {
    // These are definite-length blocks. "#15hello" has one length digit, 5, followed by five data
    // bytes. "#210abcdefghij" has two digits, 10, followed by ten bytes.
    fake.script("A", "#15hello\n");
    fake.script("B", "#210abcdefghij\n");
    fake.script("C", "#0abc\n");
    ASSERT_EQ(open(), 0);

    ASSERT_EQ(send_command(ctx, 6, "A"), 0);
    std::vector<uint8_t> block;
    ASSERT_EQ(ibnyinput(ctx, 6, block), 5);
    EXPECT_EQ(std::string(block.begin(), block.begin() + 5), "hello");
    // A new block must have room for at least 16 bytes beyond the data it holds.
    EXPECT_GE(block.size(), 5u + 16u);

    ASSERT_EQ(send_command(ctx, 6, "B"), 0);
    std::vector<uint8_t> buffer(32);
    EXPECT_EQ(read_block_into(ctx, 6, buffer), 10);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 10), "abcdefghij");

    EXPECT_TRUE(host.messages.empty());
}

TEST_F(GpibTransport, RepliesThatAreNoBlockAreRefusedWithAReport) {
    // None of these replies forms a usable block. The cases are: a zero digit count, a zero
    // length, a digit count that is not a digit, an error reply, a lone '#', and three length
    // digits that never arrive.
    const char* replies[] = {"#0abc\n", "#10\n", "#A5hello\n", "-113,\"Undefined header\"\n", "#", "#3\n"};
    const std::string report = gpib_report_text(kOpInputingString, kErrorNotABlock);
    for (const char* reply : replies) {
        for (const bool new_block : {true, false}) {
            SCOPED_TRACE(std::string(reply) + (new_block ? " into a new block" : " into a buffer"));
            // Opening the same path again gives the one loaded copy, and the constructor resets
            // it. The script set on fresh is therefore the one the fixture's driver reads.
            test::FakeGpib fresh;  // the bus starts again without the last reply's rest
            fresh.script("C", reply);
            host.messages.clear();
            ASSERT_EQ(open(), 0);
            ASSERT_EQ(send_command(ctx, 6, "C"), 0);
            std::vector<uint8_t> block(8);
            EXPECT_EQ(new_block ? ibnyinput(ctx, 6, block) : read_block_into(ctx, 6, block), -1);
            if (new_block) {
                // A refused read into a new block frees its memory rather than leaving it
                // allocated but empty.
                EXPECT_EQ(block.capacity(), 0u);
            }
            EXPECT_EQ(host.messages, std::vector<std::string>{report});
        }
    }
}

// The fake board's analyser is the simulator's engine: every capture kind's
// data comes back whole.
TEST_F(GpibTransport, EveryCaptureKindsDataComesBackFromTheSimulatedAnalyser) {
    fake.set("family", 3);
    ASSERT_EQ(open(), 0);
    // Family 3 is passed both to the fake analyser and to the helper, and the test requires at
    // least 5 capture kinds to come back.
    const int kinds = test::expect_every_capture_kind(ctx, 3);
    EXPECT_GE(kinds, 5);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(GpibTransport, BlockLongerThanTheCallersBufferFails) {
    fake.script("B", "#210abcdefghij\n");
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(send_command(ctx, 6, "B"), 0);
    std::vector<uint8_t> buffer(4);
    // The header declares 10 bytes but the buffer holds only 4, so the read is refused as too
    // long.
    EXPECT_EQ(read_block_into(ctx, 6, buffer), -1);
    EXPECT_EQ(host.messages, std::vector<std::string>{gpib_report_text(kOpInputingString, kErrorBlockTooLong)});
}

TEST_F(GpibTransport, ABlockThatEndsBeforeItsLengthFails) {
    // The header declares 10 bytes, but only 3 arrive before the line feed.
    fake.script("B", "#210abc\n");
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(send_command(ctx, 6, "B"), 0);
    std::vector<uint8_t> block;
    EXPECT_EQ(ibnyinput(ctx, 6, block), -1);
    EXPECT_EQ(block.capacity(), 0u);
    EXPECT_EQ(host.messages, std::vector<std::string>{gpib_report_text(kOpInputingString, kErrorShortBlock)});
}

TEST_F(GpibTransport, NoBoardAndNoLibraryGiveCantFindGpibBoardEvenWhenQuiet) {
    fake.set("no_board");
    EXPECT_EQ(open(), 1);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Can't Find GPIB Board"});
    EXPECT_EQ(link.gpib_descriptor, -1);

    LinkSession other;
    other.gpib_driver.use_library("/nonexistent/libgpib.so.0");
    LinkContext other_ctx{other, settings, host};
    // A second session whose library is missing gets the same message as a missing board. It
    // leaves iberr at 0 while ibsta carries ERR.
    EXPECT_EQ(open_capture_link(other_ctx), 1);
    EXPECT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(other.iberr, 0);
    EXPECT_EQ(other.ibsta & kIbstaErr, kIbstaErr);
}

TEST_F(GpibTransport, ConfigurationFailureStopsTheCapturesOpenAndIsReportedOnce) {
    fake.set("fail_ibsic");
    EXPECT_EQ(open(), 1);
    // The failed set-up makes the open quiet. Its report is shown once the open has ended.
    EXPECT_EQ(link.quiet_link_errors, 1);
    // Reported when the open has ended, without setting the board up again.
    EXPECT_EQ(fake.calls("ibsic").size(), 1u);
    // Error 5 is the one whose text is "Function requires GPIB board to be SAC", as the full
    // message below shows.
    EXPECT_EQ(host.messages, std::vector<std::string>{gpib_report_text(kOpSendingInterfaceClear, 5)});
    host.messages.clear();

    link.quiet_link_errors = 0;
    // With the quiet flag cleared, the full message is shown, including its advice lines.
    EXPECT_EQ(open_link(ctx), 1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0],
              "GPIB error while sending interface clear\nFunction requires GPIB board to be SAC\n"
              "Ensure that:\n(1) The VNA GPIB cable is connected\n(2) The VNA GPIB address is set correctly");
}

TEST_F(GpibTransport, LineFeedWithoutListenerFailsAfterReconfiguring) {
    fake.set("no_listener_on_lf");
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(send_command(ctx, 6, "OID"), 1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].substr(0, host.messages[0].find("\nEnsure")),
              "GPIB error while sending the end message\nWrite function detected no Listeners");
    // The board was set up again, interface clear included, before the message.
    EXPECT_EQ(lines_after(host.log_at_message[0], "ibwrta 1 EOI").size(), 12u);
    // ibsic ran twice: once at open and once in the set-up done after the failure.
    EXPECT_EQ(fake.calls("ibsic").size(), 2u);
}

TEST_F(GpibTransport, ShortWriteIsNotAllBytesTransmitted) {
    fake.set("short_write");
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(send_command(ctx, 6, "OID"), 1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].substr(0, host.messages[0].find("\nEnsure")),
              "GPIB error while outputing a string\nNot all bytes transmitted");
    // The failed command's line feed is not sent.
    EXPECT_EQ(fake.calls("ibwrta").size(), 1u);
}

TEST_F(GpibTransport, EscapeDuringAReadStopsItAndReportsAfterReconfiguring) {
    // Everything but the read completes at the first poll, so the only
    // pumped events are those of the read that never ends.
    fake.set("hang_reads");
    fake.set("polls", 1);
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(send_command(ctx, 6, "OBMP"), 0);
    std::chrono::steady_clock::time_point aborted_at{};
    // The pump hook runs on each event pump during the read. From the fifth pump it sets
    // abort_request as the Escape key would, and it records when it did so.
    host.on_pump = test::guarded_pump(link.abort_request, [&] {
        if (host.pumps >= 5 && link.abort_request == 0) {
            link.abort_request = 1;
            aborted_at = std::chrono::steady_clock::now();
        }
    });
    std::vector<uint8_t> block;
    EXPECT_EQ(ibnyinput(ctx, 6, block), -1);
    // As on every link, within 200 ms of the Escape, reconfiguring included.
    EXPECT_LT(std::chrono::steady_clock::now() - aborted_at, std::chrono::milliseconds(200));
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(link.link_wait, 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0],
              "GPIB error while inputing a string\nTerminated from keyboard\nEnsure that:\n"
              "(1) The VNA GPIB cable is connected\n(2) The VNA GPIB address is set correctly");
    // The read was stopped with ibstop. The board was then set up again, 12 calls starting with
    // ibpad 0, before the message was shown.
    const std::vector<std::string> after_stop = lines_after(host.log_at_message[0], "ibstop");
    ASSERT_FALSE(after_stop.empty());
    EXPECT_EQ(after_stop.front(), "ibpad 0");
    EXPECT_EQ(after_stop.size(), 12u);
    // The abort also sounds exactly one beep.
    EXPECT_EQ(host.beeps, 1);
}

TEST_F(GpibTransport, AReadErrorFailsTheReadAtOnceAndItsReportNamesTheRead) {
    // Each read ends with the driver's error: a line, and the header of a
    // block, whose next read would find the analyser no longer talking.
    fake.script("OID", "KX840,V3.1.4\n");
    fake.set("read_error");
    ASSERT_EQ(open(), 0);
    // Error 6 is the code these reports carry when a read ends with the fake's "read_error" (ERR
    // and EABO).
    const std::string report = gpib_report_text(kOpInputingString, 6);
    ASSERT_EQ(send_command(ctx, 6, "OID"), 0);
    char line[64];
    EXPECT_EQ(read_reply_line(ctx, 6, line), -1);
    // On failure the line buffer is left as an empty string.
    EXPECT_STREQ(line, "");
    EXPECT_EQ(host.messages, std::vector<std::string>{report});

    host.messages.clear();
    ASSERT_EQ(send_command(ctx, 6, "OBMP"), 0);
    std::vector<uint8_t> block;
    // The block read fails at its header, which ends with the driver's error.
    EXPECT_EQ(ibnyinput(ctx, 6, block), -1);
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(host.messages, std::vector<std::string>{report});
    // The step that failed is still the one named after the board was set up again.
    EXPECT_EQ(link.operation_code, kOpInputingString);
}

TEST_F(GpibTransport, ATimeLimitSetsTheDriverTimeoutNearestAbove) {
    using std::chrono::milliseconds;
    const std::pair<milliseconds, int> cases[] = {
        {milliseconds{0}, 0},        // no limit: no driver timeout
        {milliseconds{50}, 9},       // T100ms
        {milliseconds{1000}, 11},    // T1s
        {milliseconds{1500}, 12},    // T3s
        {milliseconds{30000}, 14},   // T30s
        {milliseconds{1000000}, 17}, // T1000s
        {milliseconds{1000001}, 0},  // beyond the driver: the wait keeps the time itself
    };
    // Each limit gets the driver timeout code at or just above it, so 1500 ms is rounded up to the
    // 3 s code. A limit beyond the largest code gets 0, and the wait then keeps the time itself.
    for (const auto& [limit, code] : cases) {
        SCOPED_TRACE(limit.count());
        link.idle_limit = limit;
        ASSERT_EQ(open(), 0);
        EXPECT_EQ(fake.calls("ibtmo").back(), "ibtmo " + std::to_string(code));
        EXPECT_EQ(gpib_timeout_code(limit), code);
        close_link(ctx);
    }
    // gpib_wait_limit gives the time of the chosen code. Past the driver's range it returns the
    // limit unchanged, and with no limit it returns zero.
    EXPECT_EQ(gpib_wait_limit(milliseconds{1500}), std::chrono::seconds{3});
    EXPECT_EQ(gpib_wait_limit(milliseconds{1000001}), milliseconds{1000001});
    EXPECT_EQ(gpib_wait_limit(milliseconds{0}).count(), 0);
}

TEST_F(GpibTransport, AReadThatNeverEndsRunsOutOfTime) {
    // The driver's timeout ends the read; a driver that does not apply it
    // to asynchronous reads is stopped by the wait a little later.
    for (const bool driver_times_out : {true, false}) {
        SCOPED_TRACE(driver_times_out);
        fake.set("hang_reads");
        // With ignore_timeout set, the driver never ends the read. The wait must then stop it with
        // ibstop, which is why the expected ibstop count depends on this flag.
        fake.set("ignore_timeout", driver_times_out ? 0 : 1);
        fake.set("polls", 1);
        link.idle_limit = std::chrono::milliseconds{200};  // T300ms
        ASSERT_EQ(open(), 0);
        ASSERT_EQ(send_command(ctx, 6, "OBMP"), 0);
        host.on_pump = test::guarded_pump(link.abort_request);
        const auto start = std::chrono::steady_clock::now();
        std::vector<uint8_t> block;
        EXPECT_EQ(ibnyinput(ctx, 6, block), -1);
        const auto took = std::chrono::steady_clock::now() - start;
        // The 200 ms limit is rounded up to the 300 ms code, so the read cannot end sooner than
        // 300 ms.
        EXPECT_GE(took, std::chrono::milliseconds{300});
        EXPECT_LT(took, std::chrono::seconds{2});
        EXPECT_TRUE(block.empty());
        EXPECT_EQ(host.messages, std::vector<std::string>{
                                     "GPIB error while inputing a string\nTerminated on timeout\nEnsure that:\n"
                                     "(1) The VNA GPIB cable is connected\n(2) The VNA GPIB address is set correctly"});
        EXPECT_EQ(fake.calls("ibstop").size(), driver_times_out ? 0u : 1u);
        close_link(ctx);
        host.messages.clear();
    }
}

TEST_F(GpibTransport, UnderATimeLimitABlockComesInPieces) {
    std::string data(200000, '\0');
    // Multiplying the index by 7 and truncating to a byte gives every byte value, line feed among
    // them. The read must therefore go by the declared length, not by a terminator.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    fake.script("OBMP", "#6200000" + data + "\n");
    for (const bool limited : {false, true}) {
        SCOPED_TRACE(limited);
        link.idle_limit = std::chrono::milliseconds{limited ? 30000 : 0};
        ASSERT_EQ(open(), 0);
        ASSERT_EQ(send_command(ctx, 6, "OBMP"), 0);
        std::vector<uint8_t> block;
        // The header "#6200000" has six length digits that declare 200000 data bytes.
        ASSERT_EQ(ibnyinput(ctx, 6, block), 200000);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), block.begin(), [](char c, uint8_t b) {
            return static_cast<uint8_t>(c) == b;
        }));
        // The reads after the header's six length digits.
        const std::vector<std::string> reads = fake.calls("ibrda");
        // The last six-byte read is the one that took the header's length digits. Every read after
        // it is for data.
        const auto digits = std::find(reads.rbegin(), reads.rend(), "ibrda 6");
        ASSERT_NE(digits, reads.rend());
        const std::vector<std::string> data_reads(digits.base(), reads.end());
        const std::vector<std::string> expected =
            limited ? std::vector<std::string>{"ibrda 65536", "ibrda 65536", "ibrda 65536", "ibrda 3392", "ibrda 16"}
                    : std::vector<std::string>{"ibrda 200000", "ibrda 16"};
        EXPECT_EQ(data_reads, expected);
        close_link(ctx);
    }
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(GpibTransport, ProgramEndTakesTheBoardOfflineSilently) {
    ASSERT_EQ(open(), 0);
    // Even with the fake set to "fail_ibonl", shut_down_link sends one ibonl 0, clears the
    // descriptor and shows no message.
    fake.set("fail_ibonl");
    shut_down_link(ctx);
    EXPECT_EQ(fake.calls("ibonl"), std::vector<std::string>{"ibonl 0"});
    EXPECT_EQ(link.gpib_descriptor, -1);
    EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace quelix
