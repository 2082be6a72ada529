// The GPIB adapter link against quelix-sim --adapter, over its TCP port and
// its pseudo-terminal: conversations under wire and adapter faults,
// escaping, short blocks, aborts at every stage, the time limit, the trace,
// and adapters that are not there or not in a known state.
#include "engine/adapter_emulation.h"
#include "engine/engine.h"
#include "link/adapter_protocol.h"
#include "link/adapter_transport.h"
#include "link/command_io.h"
#include "link/link_messages.h"
#include "link/link_trace.h"
#include "sim_conversation.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "trace_file.h"

#include <chrono>
#include <fstream>
#include <algorithm>
#include <memory>

namespace quelix::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Which side of the simulator's adapter the link opens: its TCP port or its pseudo-terminal.
enum class End { kTcp, kPty };

// The bytes "+", carriage return, escape and line feed each get an escape byte in front, so the
// adapter passes them to the analyser instead of acting on them; each data line ends with an
// escaped line feed, which is sent on as data, then a bare line feed that ends the line for the
// adapter.
TEST(AdapterProtocol, DataLinesEscapeTheFourSpecialBytes) {
    EXPECT_EQ(adapter_data_line("OID"), "OID\x1b\n\n");
    EXPECT_EQ(adapter_data_line("A+B\rC\x1b"
                                "D\nE"),
              "A\x1b+B\x1b\rC\x1b\x1b"
              "D\x1b\nE\x1b\n\n");
    // Both plus signs are escaped, so "++ver" reaches the analyser as text rather than being taken
    // as the adapter's version command.
    EXPECT_EQ(adapter_data_line("++ver"), "\x1b+\x1b+ver\x1b\n\n");
    // Set-up: auto-read off before anything else, no terminator of the
    // adapter's, the version asked last.
    EXPECT_EQ(adapter_reset_commands(), "++savecfg 0\n++auto 0\n");
    // The address argument is written straight into "++addr", here 17.
    EXPECT_EQ(adapter_setup_commands(17), "++mode 1\n++addr 17\n++auto 0\n++eoi 1\n++eos 3\n++read_tmo_ms 500\n++ver\n");
}

// Runs the shared simulator conversation with the protocol switched to the GPIB adapter; each test
// starts its own simulator and chooses which end to open.
class AdapterLink : public SimConversation {
protected:
    void SetUp() override {
        SimConversation::SetUp();
        settings.protocol = kProtocolAdapter;
        // The link kind has to follow the protocol before any open, or the link would be driven
        // through the socket transport set up by the base fixture.
        link_kind_for_protocol(settings.protocol, link.link_kind);
    }

    // Starts the simulator with the given faults, logging what it receives.
    void start_sim(const std::string& faults) {
        // The simulator logs every line it receives into the temporary directory, which is what
        // logged_lines() reads back.
        std::vector<std::string> args{"--adapter", "--points", std::to_string(kSimPoints), "--log", log_path()};
        // An empty fault string adds no "--fault" argument at all.
        if (!faults.empty()) args.insert(args.end(), {"--fault", faults});
        sim_ = std::make_unique<SimProcess>(args);
        // Each simulator start gets a fresh 10 s guard, so loops that start many simulators do not
        // run out of it.
        restart_safety_limit();
        ASSERT_TRUE(sim_->ok()) << sim_->error();
        ASSERT_GT(sim_->adapter_port(), 0);
        ASSERT_FALSE(sim_->adapter_pty().empty());
    }

    uint16_t open_to(End end) {
        settings.adapter.target =
            end == End::kTcp ? "127.0.0.1:" + std::to_string(sim_->adapter_port()) : sim_->adapter_pty();
        // Returns 0 when the adapter answered and the link is open, 1 on failure, as the tests
        // below check.
        return open_capture_link(ctx);
    }

    uint16_t start(const std::string& faults, End end) {
        start_sim(faults);
        return open_to(end);
    }

    // Every line the simulator received, adapter commands among them.
    std::vector<std::string> logged_lines() const {
        // Opened in binary mode so carriage returns inside logged commands stay part of each line.
        std::ifstream in(log_path(), std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::string log_path() const { return (dir_.path() / "sim.log").string(); }

    // Holds the simulator's log and the trace file for the life of one test.
    TempDir dir_;
    // Receives LinkTrace::open's error text when the trace file cannot be opened.
    std::string trace_error_;
};

// Every fault is run on both ends, and the link is closed after each pair so the next start opens
// a fresh link.
TEST_F(AdapterLink, ConversationOnBothEndsUnderEachHarmlessFault) {
    // Adapter faults: slow "++" answers, a long read that loses its last
    // byte (the block's line feed), an adapter left reading on its own, and
    // stray bytes waiting for the client.
    for (const char* fault : {"", "byte-by-byte", "split-header", "text-before-block", "two-lines", "crlf,delay=100",
                              "adapter-slow", "adapter-drop-last", "adapter-auto", "adapter-stray"}) {
        for (const End end : {End::kTcp, End::kPty}) {
            SCOPED_TRACE(std::string(fault) + (end == End::kTcp ? " over TCP" : " over the pseudo-terminal"));
            // On failure the first host report is printed, which names the adapter or wire error.
            ASSERT_EQ(start(fault, end), 0) << (host.messages.empty() ? "" : host.messages.front());
            EXPECT_EQ(link.adapter_version, sim::kAdapterVersion);
            // With CR LF line ends the reply line keeps its carriage return, because the read
            // stops at the line feed alone.
            if (std::string(fault) == "crlf,delay=100") {
                ASSERT_EQ(command("OID"), 0);
                EXPECT_EQ(reply_line(), expected_line("OID") + "\r");
            } else {
                converse();
            }
            close_link(ctx);
        }
    }
}

TEST_F(AdapterLink, OpeningSetsTheAdapterUpBeforeAskingItsVersion) {
    ASSERT_EQ(start("adapter-auto", End::kTcp), 0);
    ASSERT_EQ(command("OID"), 0);
    EXPECT_EQ(reply_line(), expected_line("OID"));
    // Two "++" reset lines, then the seven set-up lines ending in "++ver", then the command as
    // data and "++read eoi" to fetch its reply; "++auto 0" comes first so an adapter left reading
    // on its own stops before anything else is sent.
    const std::vector<std::string> expected{"++savecfg 0", "++auto 0", "++mode 1",
                                            "++addr " + std::to_string(settings.gpib_address),
                                            "++auto 0", "++eoi 1", "++eos 3", "++read_tmo_ms 500", "++ver", "OID",
                                            "++read eoi"};
    EXPECT_EQ(logged_lines(), expected);
}

TEST_F(AdapterLink, ALargeBlockOnBothEnds) {
    // One simulator serves both ends, so the link is opened and closed twice against it.
    start_sim("");
    const std::vector<uint8_t> bitmap = expected_block("OBMP");
    // Large enough that the block cannot arrive in a single small read.
    ASSERT_GT(bitmap.size(), 100000u);
    for (const End end : {End::kTcp, End::kPty}) {
        ASSERT_EQ(open_to(end), 0);
        ASSERT_EQ(command("OBMP"), 0);
        std::vector<uint8_t> block;
        EXPECT_EQ(ibnyinput(ctx, settings.gpib_address, block), static_cast<int32_t>(bitmap.size()));
        EXPECT_TRUE(block == bitmap);
        close_link(ctx);
    }
}

TEST_F(AdapterLink, CommandsReachTheAnalyserWithTheirSpecialBytes) {
    ASSERT_EQ(start("", End::kTcp), 0);
    // Not taken for adapter commands or line ends on the way: the analyser
    // gets the bytes, and a line feed inside a command ends a line there.
    ASSERT_EQ(command("++ver"), 0);
    ASSERT_EQ(command("A+B\x1b" "C\rD"), 0);
    // The embedded line feed splits this command into "X" and "OID" in the log, and the reply read
    // afterwards is the one for "OID".
    ASSERT_EQ(command("X\nOID"), 0);
    EXPECT_EQ(reply_line(), expected_line("OID"));
    const std::vector<std::string> lines = logged_lines();
    // Only the last five logged lines belong to this test's commands; everything earlier is the
    // set-up.
    const std::vector<std::string> tail(lines.end() - 5, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"++ver", "A+B\x1b" "C\rD", "X", "OID", "++read eoi"}));
}

TEST_F(AdapterLink, ABlockThatEndsShortFailsAndTheAdapterStaysUsable) {
    for (const End end : {End::kTcp, End::kPty}) {
        host.messages.clear();
        ASSERT_EQ(start("truncate", end), 0);
        ASSERT_EQ(command("OFV"), 0);
        std::vector<uint8_t> block;
        // The failed block read leaves no memory behind in the caller's vector.
        EXPECT_EQ(ibnyinput(ctx, settings.gpib_address, block), -1);
        EXPECT_EQ(block.capacity(), 0u);
        std::vector<uint8_t> buffer(1000);
        ASSERT_EQ(command("OFV"), 0);
        EXPECT_EQ(read_block_into(ctx, settings.gpib_address, buffer), -1);
        const std::string short_block = adapter_report_text(kOpInputingString, kErrorShortBlock);
        // The new-block read and the read into a buffer both fail with the same short-block
        // report.
        EXPECT_EQ(host.messages, (std::vector<std::string>{short_block, short_block}));
        ASSERT_EQ(command("OID"), 0);
        EXPECT_EQ(reply_line(), expected_line("OID"));
        close_link(ctx);
    }
}

TEST_F(AdapterLink, AnAbortEndsEveryWaitSoonAndLeavesTheAdapterUsable) {
    struct AbortCase {
        const char* name;
        const char* fault;
        // A null command marks the case where the abort falls inside open_to().
        const char* command;  // nothing: the abort comes while opening
        bool block;
    };
    const AbortCase cases[] = {
        {"while opening", "adapter-slow", nullptr, false},
        {"before a line", "", "FMB", false},  // a command without a reply
        {"before a block", "stall", "OFV", true},
        {"inside a block", "truncate", "OBMP", true},
    };
    for (const AbortCase& c : cases) {
        for (const End end : {End::kTcp, End::kPty}) {
            SCOPED_TRACE(std::string(c.name) + (end == End::kTcp ? " over TCP" : " over the pseudo-terminal"));
            host.messages.clear();
            start_sim(c.fault);
            if (c.command == nullptr) {
                // While the adapter settles, before its version is asked.
                abort_later(2);
                // An abort while opening fails the open itself and is reported as taking control,
                // not as inputing a string.
                EXPECT_EQ(open_to(end), 1);
                EXPECT_EQ(host.messages,
                          std::vector<std::string>{adapter_report_text(kOpTakingControl, kErrorTerminatedFromKeyboard)});
            } else {
                ASSERT_EQ(open_to(end), 0);
                ASSERT_EQ(command(c.command), 0);
                abort_later(c.block ? 8 : 4);
                if (c.block) {
                    std::vector<uint8_t> block;
                    EXPECT_EQ(ibnyinput(ctx, settings.gpib_address, block), -1);
                } else {
                    EXPECT_EQ(reply_line(), "(failed)");
                }
                EXPECT_EQ(host.messages,
                          std::vector<std::string>{adapter_report_text(kOpInputingString, kErrorTerminatedFromKeyboard)});
            }
            // In every case the wait ends within kAbortWithin of the abort.
            EXPECT_LT(Clock::now() - aborted_at_, kAbortWithin);
            close_link(ctx);
            // The reopen below gets its own 10 s guard.
            restart_safety_limit();
            host.messages.clear();
            ASSERT_EQ(open_to(end), 0);
            ASSERT_EQ(command("OID"), 0);
            EXPECT_EQ(reply_line(), expected_line("OID"));
            close_link(ctx);
            // The analyser was told to drop the rest of the reply that was cut.
            const std::vector<std::string> lines = logged_lines();
            // Only cases that cut a reply are checked for "++clr"; an abort while opening has no
            // reply to drop.
            if (c.command != nullptr) {
                EXPECT_NE(std::ranges::find(lines, "++clr"), lines.end());
            }
        }
    }
}

// An adapter that answered its set-up and then stays silent: every line
// up to "++ver" is read, the version answered, nothing more.
std::vector<ServerStep> silent_after_set_up() {
    // Two reset lines and seven set-up lines make nine, the last of them "++ver"; after them comes
    // the version answer and nothing more.
    std::vector<ServerStep> steps(9, read_line());
    steps.push_back(send_bytes("silent adapter 1.0\r\n"));
    return steps;
}

TEST_F(AdapterLink, ASilentAdapterOrAnalyserEndsAtTheTimeLimit) {
    // Longer than an adapter read, so that the reads asked again do not
    // start the clock again; shorter than the wait for "++ver".
    constexpr auto kLimit = 1500ms;
    // The assertion stops the test compiling if those constants ever move outside these bounds.
    static_assert(kLimit > kAdapterReadQuiet && kLimit < kAdapterVersionWait);
    // The wait polls in 50 ms passes; a loaded machine may add more.
    constexpr auto kLate = 1s;
    const std::string timed_out = adapter_report_text(kOpInputingString, kErrorTerminatedOnTimeout);
    // The link's own time limit, applied to every read in this test.
    link.idle_limit = kLimit;

    for (const End end : {End::kTcp, End::kPty}) {
        SCOPED_TRACE(end == End::kTcp ? "a silent analyser over TCP" : "a silent analyser over the pseudo-terminal");
        host.messages.clear();
        ASSERT_EQ(start("stall", end), 0);
        ASSERT_EQ(command("OFV"), 0);
        const auto started = Clock::now();
        std::vector<uint8_t> block;
        EXPECT_EQ(ibnyinput(ctx, settings.gpib_address, block), -1);
        // Timing out means the read lasted at least the limit and less than the limit plus kLate:
        // between 1.5 s and 2.5 s here.
        EXPECT_GE(Clock::now() - started, kLimit);
        EXPECT_LT(Clock::now() - started, kLimit + kLate);
        EXPECT_EQ(host.messages, std::vector<std::string>{timed_out});
        // The read that was cut is cleared; the adapter goes on.
        host.messages.clear();
        ASSERT_EQ(command("OID"), 0);
        EXPECT_EQ(reply_line(), expected_line("OID"));
        const std::vector<std::string> lines = logged_lines();
        EXPECT_NE(std::ranges::find(lines, "++clr"), lines.end());
        close_link(ctx);
    }

    {
        SCOPED_TRACE("a silent adapter");
        host.messages.clear();
        // This server plays the adapter itself; after the version answer it sends nothing, so the
        // reply to "OID" never comes.
        LoopbackServer adapter(silent_after_set_up(), std::nullopt);
        settings.adapter.target = "127.0.0.1:" + std::to_string(adapter.port());
        ASSERT_EQ(open_capture_link(ctx), 0) << (host.messages.empty() ? "" : host.messages.front());
        ASSERT_EQ(command("OID"), 0);
        const auto started = Clock::now();
        EXPECT_EQ(reply_line(), "(failed)");
        EXPECT_GE(Clock::now() - started, kLimit);
        EXPECT_LT(Clock::now() - started, kLimit + kLate);
        EXPECT_EQ(host.messages, std::vector<std::string>{timed_out});
        close_link(ctx);
    }

    {
        SCOPED_TRACE("an adapter that never answers its version");
        host.messages.clear();
        // No steps: the server never answers anything, so the version is never given.
        LoopbackServer adapter({}, std::nullopt);
        settings.adapter.target = "127.0.0.1:" + std::to_string(adapter.port());
        const auto started = Clock::now();
        EXPECT_EQ(open_capture_link(ctx), 1);
        // The open waits for the adapter to settle, then at most the time limit plus slack for the
        // version.
        EXPECT_LT(Clock::now() - started, kAdapterSettleQuiet + kLimit + kLate);
        // This failure is reported only as the adapter-not-answering text for the target.
        EXPECT_EQ(host.messages, std::vector<std::string>{adapter_open_failure_text(settings.adapter.target)});
    }
}

TEST_F(AdapterLink, TheTraceShowsTheAdapterAndEveryEvent) {
    // The trace file lives in the temporary directory and is read back with events_of at the end.
    link.trace = LinkTrace::open(dir_.path() / "trace.log", "tester", trace_error_);
    ASSERT_TRUE(link.trace) << trace_error_;
    // Recorded in the trace's open line as "time limit 5 s".
    link.idle_limit = 5s;
    // Recorded in the trace as "address 17".
    settings.gpib_address = 17;
    ASSERT_EQ(start("", End::kTcp), 0);
    const std::string target = settings.adapter.target;
    const std::string line = expected_line("OID");
    engine_.respond("FMB");
    const std::vector<uint8_t> data = expected_block("OFV");

    ASSERT_EQ(command("OID"), 0);
    ASSERT_EQ(reply_line(), line);
    ASSERT_EQ(command("FMB"), 0);
    ASSERT_EQ(command("OFV"), 0);
    std::vector<uint8_t> block;
    ASSERT_EQ(ibnyinput(ctx, settings.gpib_address, block), static_cast<int32_t>(data.size()));
    ASSERT_EQ(command("FMB"), 0);  // no reply: the read waits until Escape
    abort_later(4);
    EXPECT_EQ(reply_line(), "(failed)");
    close_link(ctx);
    // A device path that does not exist makes the second open fail, so the trace also shows a
    // failed open.
    settings.adapter.target = "/nonexistent/ttyUSB0";
    EXPECT_EQ(open_capture_link(ctx), 1);

    // For a 123456-byte block the header line reads "header #6123456: 6 length digits, 123456 data
    // bytes".
    const std::string length = std::to_string(data.size());
    const std::vector<std::string> expected{
        "open GPIB adapter \"" + target + "\", address 17, time limit 5 s",
        "adapter \"" + std::string(sim::kAdapterVersion) + "\"",
        "opened",
        "send \"OID\"",
        "reply " + std::to_string(line.size() + 1) + " bytes " + escaped_text(line + "\n"),
        "send \"FMB\"",
        "send \"OFV\"",
        "header #" + std::to_string(length.size()) + length + ": " + std::to_string(length.size()) +
            " length digits, " + length + " data bytes",
        "block " + length + " bytes " + escaped_bytes(data),
        "send \"FMB\"",
        "abort inputing a string",
        "failure " + escaped_text(adapter_report_text(kOpInputingString, kErrorTerminatedFromKeyboard), 1000),
        "close",
        "open GPIB adapter \"/nonexistent/ttyUSB0\", address 17, time limit 5 s",
        "failure \"No GPIB adapter answers on /nonexistent/ttyUSB0\"",
        "open failed",
    };
    // The trace holds these events in exactly this order and nothing else.
    EXPECT_EQ(events_of(dir_.path() / "trace.log"), expected);
}

// Each target must fail to open with the same report and leave no adapter handle.
TEST_F(AdapterLink, NoAdapterAnswers) {
    // The analyser's own port greets and then ignores every "++" command.
    start_sim("");
    std::string unused_port;
    {
        // The server closes at the end of this block, so its port is known and nothing listens on
        // it any more.
        LoopbackServer closed({});
        unused_port = std::to_string(closed.port());
    }
    // The analyser's own port, a closed port, a missing device, a port number above 65535, and an
    // empty target.
    const std::string targets[] = {
        "127.0.0.1:" + std::to_string(sim_->tcp_port()),
        "127.0.0.1:" + unused_port,
        "/nonexistent/ttyUSB0",
        "127.0.0.1:99999",
        "",
    };
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        host.messages.clear();
        settings.adapter.target = target;
        EXPECT_EQ(open_capture_link(ctx), 1);
        EXPECT_EQ(host.messages, std::vector<std::string>{adapter_open_failure_text(target)});
        // A failed open always leaves the adapter handle at -1.
        EXPECT_EQ(link.adapter_handle, -1);
    }
    // The failure text only puts the target after a fixed sentence.
    EXPECT_EQ(adapter_open_failure_text("/dev/ttyUSB0"), "No GPIB adapter answers on /dev/ttyUSB0");
}

}  // namespace
}  // namespace quelix::test
