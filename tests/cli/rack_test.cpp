// quelix-cli left alone in a test rack: the time limit on a silent link,
// runs of repeated captures (failures among successes, Ctrl+C, files never
// overwritten), output name templates (hostile identities included), the
// trace of the link, and where and when a captured file came from.
#include "capture/capture_fixture.h"
#include "cli_runner.h"
#include "support/png_chunks.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <map>

namespace quelix::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The advice block the tool prints after a link failure; stderr is compared against it character
// for character.
const std::string kAdvice =
    "Ensure that:\n(1) The TCP/IP cable is connected\n(2) The TCP/IP address is set correctly\n";
// quelix-sim's analyser with its default seed: family 1.
constexpr const char* kSimIdentity = "5862A,348320,V2.13";

// The pattern is anchored, so it must cover the whole text, not just a part of it.
bool matches(const std::string& text, const QString& pattern) {
    const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern));
    return whole.match(QString::fromStdString(text)).hasMatch();
}

// Escapes regular-expression characters, so fixed messages with dots or parentheses can be joined
// to patterns.
QString literally(const std::string& text) { return QRegularExpression::escape(QString::fromStdString(text)); }

// Text after the last newline is dropped, so only complete lines are returned; an empty string
// gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Sorted, so comparisons with expected lists do not depend on the order the directory yields.
std::vector<std::string> files_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The tool running beside the test, for runs that are watched and
// interrupted while they go on.
class RunningCli {
public:
    // An empty environment leaves QProcess's default, which inherits the test's own environment.
    // started_ records whether the launch succeeded.
    explicit RunningCli(const std::vector<std::string>& args, const QProcessEnvironment& environment = {}) {
        QStringList qargs;
        for (const std::string& a : args) qargs << QString::fromStdString(a);
        if (!environment.isEmpty()) process_.setProcessEnvironment(environment);
        process_.start(QUELIX_CLI_PATH, qargs);
        started_ = process_.waitForStarted();
    }
    // A tool still running when the test ends, for instance after a failed assertion, is killed
    // and reaped so it does not outlive the test.
    ~RunningCli() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    bool started() const { return started_; }
    // Everything on stderr so far.
    const std::string& err() {
        // Reads are collected in err_, because each readAllStandardError returns only what arrived
        // since the previous read.
        err_ += process_.readAllStandardError().toStdString();
        return err_;
    }
    // Waits (up to 30 s) until `done` holds.
    bool wait_until(const std::function<bool()>& done) {
        // 1500 rounds of at most 20 ms make the 30 s. waitForReadyRead returns early on new
        // output, so conditions on stderr are checked soon after it arrives.
        for (int i = 0; i < 1500; ++i) {
            if (done()) return true;
            process_.waitForReadyRead(20);
        }
        return false;
    }
    // Sends SIGINT directly, as Ctrl+C does; QProcess::terminate would send SIGTERM instead.
    void interrupt() { ::kill(static_cast<pid_t>(process_.processId()), SIGINT); }
    // The exit status, or -1 when it did not end normally within 30 s.
    int finish() {
        // A crash or kill gives -1, which no exit code can equal. The final err() collects
        // whatever the tool wrote before it exited.
        if (!process_.waitForFinished(30000) || process_.exitStatus() != QProcess::NormalExit) return -1;
        err();
        return process_.exitCode();
    }

private:
    QProcess process_;
    bool started_ = false;
    std::string err_;
};

// Each fault makes the simulator go silent at a different point. With a 0.5 s limit, every run
// must end well within 10 s, exit 1 and leave no file. Only "no-greeting" fails while connecting,
// which adds the socket message.
TEST(CliTimeLimit, ACaptureWhoseAnalyserFallsSilentEndsWithoutAFile) {
    const std::pair<const char*, std::string> cases[] = {
        {"stall", "TCP/IP error while inputing a string\nTerminated on timeout\n" + kAdvice},
        {"truncate", "TCP/IP error while inputing a string\nTerminated on timeout\n" + kAdvice},
        {"no-greeting",
         "TCP/IP error while connecting socket\nTerminated on timeout\n" + kAdvice + "Can't Open An Ethernet Socket\n"},
        {"delay=3000", "TCP/IP error while inputing a string\nTerminated on timeout\n" + kAdvice},
    };
    CliRunner runner;
    for (const auto& [fault, message] : cases) {
        SCOPED_TRACE(fault);
        SimProcess sim({"--fault", fault});
        ASSERT_TRUE(sim.ok()) << sim.error();
        const auto start = Clock::now();
        const ProcessResult r = runner.capture(sim, "shot.bmp", {"--timeout", "0.5"});
        EXPECT_LT(Clock::now() - start, 10s);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, message);
        EXPECT_FALSE(std::filesystem::exists(runner.dir / "shot.bmp"));
    }
}

TEST(CliTimeLimit, RepliesThatComeWithinTheLimitNeverRunOutOfTime) {
    // Three replies (identity, colours, plot) 0.6 s late each: longer than
    // the limit in all.
    SimProcess sim({"--fault", "delay=600"});
    ASSERT_TRUE(sim.ok()) << sim.error();
    CliRunner runner;
    const auto start = Clock::now();
    const ProcessResult r = runner.capture(sim, "plot.hgl", {"--timeout", "1.5"});
    // The three 0.6 s delays make 1.8 s in all, beyond the 1.5 s limit, yet the capture succeeds;
    // so the limit applies to each reply, not to the whole capture.
    EXPECT_GT(Clock::now() - start, 1500ms);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The saved file begins with the simulator's plot data.
    EXPECT_TRUE(starts_with(runner.bytes("plot.hgl"), "IN;"));
}

TEST(CliRepeats, FailuresBetweenSuccessesAreNumberedAndTheRunGoesOn) {
    // The analyser goes away after the first capture and comes back on the
    // same port before the third.
    auto sim = std::make_unique<SimProcess>();
    ASSERT_TRUE(sim->ok()) << sim->error();
    // The port is kept so a second simulator can be started on the same port later.
    const std::string port = std::to_string(sim->tcp_port());
    CliRunner runner;
    // The 2.5 s interval leaves time to stop and restart the simulator between captures.
    RunningCli cli({"capture", "-o", runner.path("r_{n}.hgl"), "--repeat", "4", "--interval", "2.5", "--protocol",
                    "tcp", "--ip", "127.0.0.1", "--port", port, "--settings", runner.settings_path()});
    ASSERT_TRUE(cli.started());
    ASSERT_TRUE(cli.wait_until([&] { return std::filesystem::exists(runner.dir / "r_0001.hgl"); }));
    // Destroying the simulator frees the port, so capture 2 finds nothing listening.
    sim.reset();
    ASSERT_TRUE(cli.wait_until([&] { return cli.err().find("capture 2 of 4 failed") != std::string::npos; }));
    // Started only once capture 2 has been reported failed, so capture 3 reaches it.
    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--port", port});
    ASSERT_TRUE(sim->ok()) << sim->error();
    // Exit 1 because one capture failed, even though the captures after it succeeded.
    EXPECT_EQ(cli.finish(), 1);
    EXPECT_TRUE(matches(cli.err(), "Can't Open An Ethernet Socket\nquelix-cli: capture 2 of 4 failed "
                                   "\\(started \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\)\n"))
        << cli.err();
    // File numbers follow the capture count, not the count of successes, so 0002 is missing.
    EXPECT_EQ(files_in(runner.dir.path()), (std::vector<std::string>{"r_0001.hgl", "r_0003.hgl", "r_0004.hgl"}));
}

TEST(CliRepeats, CtrlCEndsTheRunOnceTheCaptureInProgressIsDone) {
    // Between captures: the run ends at once, as successful as it was.
    {
        SimProcess sim;
        ASSERT_TRUE(sim.ok()) << sim.error();
        CliRunner runner;
        // The 60 s interval makes sure SIGINT arrives while the tool waits between captures, not
        // during one.
        RunningCli cli(runner.capture_arguments(sim, "r_{n}.hgl", {"--repeat", "0", "--interval", "60"}));
        ASSERT_TRUE(cli.wait_until([&] { return std::filesystem::exists(runner.dir / "r_0001.hgl"); }));
        const auto interrupted = Clock::now();
        cli.interrupt();
        // An interrupted wait is no failure: exit 0 and nothing on stderr.
        EXPECT_EQ(cli.finish(), 0);
        // Far less than the 60 s interval, so the wait was cut short rather than run out.
        EXPECT_LT(Clock::now() - interrupted, 5s);
        EXPECT_EQ(cli.err(), "");
        EXPECT_EQ(files_in(runner.dir.path()), std::vector<std::string>{"r_0001.hgl"});
    }
    // While the analyser keeps the capture waiting: that capture fails.
    {
        CliRunner runner;
        const std::string log = runner.path("sim.log");
        SimProcess sim({"--fault", "stall", "--log", log});
        ASSERT_TRUE(sim.ok()) << sim.error();
        RunningCli cli(runner.capture_arguments(sim, "r_{n}.bmp", {"--repeat", "0"}));
        // Identified, and the data command sent.
        ASSERT_TRUE(cli.wait_until([&] { return count_of(runner.text("sim.log"), "\n") >= 2; }));
        cli.interrupt();
        EXPECT_EQ(cli.finish(), 1);
        // The reason is "Terminated from keyboard", not a timeout. The start time is matched
        // loosely, and no total appears after the capture number.
        EXPECT_TRUE(matches(cli.err(), literally("TCP/IP error while inputing a string\nTerminated from keyboard\n" +
                                                 kAdvice) +
                                           "quelix-cli: capture 1 failed \\(started [-0-9: ]+\\)\n"))
            << cli.err();
        // The interrupted capture left no file, only the simulator's log.
        EXPECT_EQ(files_in(runner.dir.path()), std::vector<std::string>{"sim.log"});
    }
}

TEST(CliRepeats, ARepeatNeverOverwritesAFileUnlessAsked) {
    SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    CliRunner runner;
    // A name without a counter: the second capture finds the first's file.
    ProcessResult r = runner.capture(sim, "same.hgl", {"--repeat", "3"});
    // Exit 1 because the second capture was refused.
    EXPECT_EQ(r.exit_code, 1);
    const std::string refused =
        "quelix-cli: " + runner.path("same.hgl") + " exists: not overwritten without --overwrite; the run stops\n";
    // The first stderr line is the refusal; the line after it is the numbered failure.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), refused);
    EXPECT_TRUE(matches(r.err.substr(r.err.find('\n') + 1),
                        "quelix-cli: capture 2 of 3 failed \\(started [-0-9: ]+\\)\n"));
    // The first capture's file is still there, untouched by the refused second one.
    EXPECT_TRUE(starts_with(runner.bytes("same.hgl"), "IN;"));

    // A file that was there before the run is not touched either.
    write_file(runner.dir / "old.hgl", {'o', 'l', 'd'});
    // A file that existed before the run is refused from the first capture on.
    r = runner.capture(sim, "old.hgl", {"--repeat", "2"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(runner.text("old.hgl"), "old");

    // With --overwrite, every capture may replace the file, and nothing is reported.
    r = runner.capture(sim, "old.hgl", {"--repeat", "2", "--overwrite"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(starts_with(runner.bytes("old.hgl"), "IN;"));

    // A single capture replaces its file, as it always did.
    write_file(runner.dir / "once.hgl", {'o', 'l', 'd'});
    EXPECT_EQ(runner.capture(sim, "once.hgl").exit_code, 0);
    EXPECT_TRUE(starts_with(runner.bytes("once.hgl"), "IN;"));
}

TEST(CliTemplates, FieldsComeFromTheCaptureAndTheAnalyser) {
    SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    CliRunner runner;
    // Two captures of the same type differ only in {n}.
    ProcessResult r = runner.capture(sim, "{model}_{serial}_{firmware}_{type}_{n}.hgl", {"--repeat", "2"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Escaped braces around the fields give a name such as "{<date>T<time>}.dat".
    r = runner.capture(sim, "{{{date}T{time}}}.dat");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The extension picks the service log type, so {type} expands to "log".
    r = runner.capture(sim, "{type}.log");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> names = files_in(runner.dir.path());
    // Byte order sorts digits before lowercase letters and '{' after them, so the four names
    // always come in this order.
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "5862A_348320_V2.13_plot_0001.hgl");
    EXPECT_EQ(names[1], "5862A_348320_V2.13_plot_0002.hgl");
    EXPECT_EQ(names[2], "log.log");
    EXPECT_TRUE(matches(names[3], "\\{\\d{4}-\\d\\d-\\d\\dT\\d{6}\\}\\.dat")) << names[3];
}

TEST(CliTemplates, WhatAHostileAnalyserSaysStaysInsideTheFolder) {
    // A name that climbs out, separators, control bytes and a bare "..".
    const std::string identity = "../../up,a/b\\c\x01 d,..";
    // The analyser reads one command and sends the identity, then reads one more and sends a
    // single block.
    ScriptedAnalyser analyser({read_line(), send_bytes(identity + "\n"), read_line(), send_bytes(block_of("IN;SP1;"))});
    CliRunner runner;
    // The files go into a subfolder, so a name that climbed out would appear beside "out"; the
    // last check rules that out.
    std::filesystem::create_directory(runner.dir / "out");
    const ProcessResult r = runner.cli({"capture", "-o", runner.path("out/{model}-{serial}-{firmware}.hgl"), "--type",
                                        "plot", "--scheme", "bw", "--protocol", "tcp", "--ip", "127.0.0.1", "--port",
                                        std::to_string(analyser.port())});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // With --type and --scheme given, only the identity and data commands are sent.
    EXPECT_EQ(analyser.lines(), (std::vector<std::string>{"OID", "OHGL"}));
    // The model becomes "_._.._up", the serial "a_b_c__d" (the backslash, control byte and space
    // each become an underscore) and the firmware "_.". Joined with "-" and ".hgl", they give this
    // name.
    EXPECT_EQ(files_in(runner.dir / "out"), std::vector<std::string>{"_._.._up-a_b_c__d-_..hgl"});
    EXPECT_EQ(files_in(runner.dir.path()), std::vector<std::string>{"out"});
}

TEST(CliTemplates, BadTemplatesAndRackOptionsAreBadUsage) {
    CliRunner runner;
    // In order: bad templates; --merge with a numbered template; a timeout that is negative, not a
    // number, or over 86400 s; a repeat count that is negative or not a number; --interval without
    // --repeat; and a negative interval.
    const std::vector<std::vector<std::string>> cases = {
        {"-o", runner.path("{oops}.png")},
        {"-o", runner.path("open{.png")},
        {"-o", runner.path("close}.png")},
        {"-o", runner.path("shot.{type}")},
        {"-o", runner.path("{n}.hgl"), "--merge"},
        {"-o", runner.path("x.png"), "--timeout", "-1"},
        {"-o", runner.path("x.png"), "--timeout", "soon"},
        {"-o", runner.path("x.png"), "--timeout", "86401"},
        {"-o", runner.path("x.png"), "--repeat", "-2"},
        {"-o", runner.path("x.png"), "--repeat", "many"},
        {"-o", runner.path("x.png"), "--interval", "5"},
        {"-o", runner.path("x.png"), "--repeat", "2", "--interval", "-5"},
    };
    for (std::vector<std::string> args : cases) {
        args.insert(args.begin(), "capture");
        const ProcessResult r = runner.cli(args);
        // Exit 2 marks bad usage, apart from 1 for a failed capture. args[2] is the template path,
        // since "capture" and "-o" come before it.
        EXPECT_EQ(r.exit_code, 2) << args[2] << ": " << r.err;
        EXPECT_TRUE(r.err.starts_with("quelix-cli: ")) << r.err;
    }
    // No bad-usage run creates any file.
    EXPECT_EQ(files_in(runner.dir.path()), std::vector<std::string>{});
}

// The events of a trace, without their timestamps.
std::vector<std::string> events_of(const std::string& trace) {
    std::vector<std::string> events;
    for (const std::string& line : lines_of(trace)) {
        // Lines may be padded before the number; the event starts after the first space that
        // follows it, so "  12 opened" gives "opened".
        const std::size_t at = line.find_first_not_of(' ');
        const std::size_t space = line.find(' ', at);
        EXPECT_TRUE(matches(line, " *\\d+ .+")) << line;
        events.push_back(line.substr(space + 1));
    }
    return events;
}

TEST(CliTrace, EveryCaptureTypeLeavesItsConversation) {
    SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    CliRunner runner;
    struct TypeCase {
        const char* file;
        const char* data_command;
        bool raw;  // the file holds the last block as it came
    };
    const TypeCase cases[] = {
        {"shot.bmp", "OBMP", false}, {"plot.hgl", "OHGL", true},        {"page.pgr", " OHDR ", false},
        {"data.dat", "ODAT", true},  {"sweep.s2p", "FMB; LSB; HLD", false}, {"service.log", "OSL", true},
    };
    for (const TypeCase& c : cases) {
        // Every run appends to the same trace file.
        const ProcessResult r = runner.capture(sim, c.file, {"--trace", runner.path("trace.log")});
        ASSERT_EQ(r.exit_code, 0) << c.file << ": " << r.err;
    }
    // Each run appends its own lines, from its start line on.
    std::vector<std::vector<std::string>> runs;
    for (const std::string& event : events_of(runner.text("trace.log"))) {
        // Each start event opens a new run; an event before any start fails the test.
        if (event.starts_with("start ")) runs.emplace_back();
        ASSERT_FALSE(runs.empty()) << event;
        runs.back().push_back(event);
    }
    ASSERT_EQ(runs.size(), std::size(cases));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const TypeCase& c = cases[i];
        SCOPED_TRACE(c.file);
        const std::vector<std::string>& events = runs[i];
        // The five opening events, a data command, a header and block pair, and the close need at
        // least eight events.
        ASSERT_GE(events.size(), 8u);
        EXPECT_TRUE(matches(events[0], "start quelix-cli [0-9.]+, process \\d+, .+")) << events[0];
        // Without --timeout, the limit is 30 s.
        EXPECT_EQ(events[1], "open TCP/IP 127.0.0.1 port " + std::to_string(sim.tcp_port()) + ", time limit 30 s");
        EXPECT_EQ(events[2], "opened");
        EXPECT_EQ(events[3], "send \"OID\"");
        // 19 bytes: the 18 identity characters plus the newline.
        EXPECT_EQ(events[4], "reply 19 bytes \"" + std::string(kSimIdentity) + "\\n\"");
        EXPECT_EQ(events.back(), "close");
        // The data command may be padded or sent as several parts, so any send that contains it
        // counts.
        const bool sent = std::any_of(events.begin(), events.end(), [&](const std::string& e) {
            return e.starts_with("send \"") && e.find(c.data_command) != std::string::npos;
        });
        EXPECT_TRUE(sent);
        // The last block: its header, then its length and first bytes.
        const auto block = std::find_if(events.rbegin(), events.rend(),
                                        [](const std::string& e) { return e.starts_with("block "); });
        ASSERT_NE(block, events.rend());
        EXPECT_TRUE((block + 1)->starts_with("header #")) << *(block + 1);
        // For raw types, the file size equals the byte count in both the block event and the
        // header event.
        if (c.raw) {
            const std::string length = std::to_string(runner.bytes(c.file).size());
            EXPECT_TRUE(block->starts_with("block " + length + " bytes \"")) << *block;
            EXPECT_TRUE((block + 1)->ends_with(", " + length + " data bytes")) << *(block + 1);
        }
        EXPECT_TRUE(std::none_of(events.begin(), events.end(),
                                 [](const std::string& e) { return e.starts_with("failure"); }));
    }
}

TEST(CliTrace, TheEnvironmentNamesATraceTheOptionOverrides) {
    SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    CliRunner runner;
    // Starts from the system environment so the tool still has what it needs, and adds only
    // QUELIX_TRACE.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUELIX_TRACE", QString::fromStdString(runner.path("env.log")));
    RunningCli from_environment(runner.capture_arguments(sim, "a.hgl"), environment);
    EXPECT_EQ(from_environment.finish(), 0);
    EXPECT_EQ(count_of(runner.text("env.log"), " send \"OHGL\"\n"), 1u);

    RunningCli from_option(runner.capture_arguments(sim, "b.hgl", {"--trace", runner.path("option.log")}), environment);
    EXPECT_EQ(from_option.finish(), 0);
    // With --trace given, env.log gains nothing: it still holds the first run's single send.
    EXPECT_EQ(count_of(runner.text("env.log"), " send \"OHGL\"\n"), 1u);
    EXPECT_EQ(count_of(runner.text("option.log"), " send \"OHGL\"\n"), 1u);

    // One the environment names but that cannot be written: said, and the
    // capture goes on without it.
    environment.insert("QUELIX_TRACE", QString::fromStdString(runner.path("missing/env.log")));
    RunningCli unwritable(runner.capture_arguments(sim, "d.hgl"), environment);
    EXPECT_EQ(unwritable.finish(), 0);
    // The message names the variable and the system's error text, and the run still exits 0.
    EXPECT_EQ(unwritable.err(), "quelix-cli: cannot open the trace file " + runner.path("missing/env.log") +
                                    " named by QUELIX_TRACE: No such file or directory\n");
    EXPECT_TRUE(std::filesystem::exists(runner.dir / "d.hgl"));

    // A trace that --trace names but cannot be written stops the run before it talks.
    const ProcessResult r = runner.capture(sim, "c.hgl", {"--trace", runner.path("missing/trace.log")});
    // Exit 1, and no capture file is written.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "quelix-cli: cannot open the trace file " + runner.path("missing/trace.log") +
                         ": No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(runner.dir / "c.hgl"));
}

// The tEXt chunks of a PNG, keyword and text.
std::vector<std::pair<std::string, std::string>> png_texts(const std::vector<uint8_t>& png) {
    std::vector<std::pair<std::string, std::string>> texts;
    for (const PngChunk& chunk : png_chunks(png)) {
        // tEXt data is a keyword, a NUL, then the text; a chunk without a NUL is skipped.
        const std::size_t nul = chunk.data.find('\0');
        if (chunk.type == "tEXt" && nul != std::string::npos)
            texts.emplace_back(chunk.data.substr(0, nul), chunk.data.substr(nul + 1));
    }
    return texts;
}

TEST(CliCaptureOrigin, ACapturedFileSaysWhereAndWhenItCameFrom) {
    SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    CliRunner runner;
    // All four files come from plot captures of the same simulator.
    for (const char* file : {"plot.png", "plot.svg", "plot.pdf", "plot.hgl"}) {
        const ProcessResult r = runner.capture(sim, file, {"--type", "plot"});
        ASSERT_EQ(r.exit_code, 0) << file << ": " << r.err;
    }
    // The three identity fields, joined with a comma and a space.
    const std::string source = "5862A, 348320, V2.13";
    // Date and time with seconds and a numeric offset from UTC.
    const QString time = "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d";
    const auto texts = png_texts(runner.bytes("plot.png"));
    // Exactly three text chunks, in this order.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], std::make_pair(std::string("Source"), source));
    EXPECT_EQ(texts[1].first, "Creation Time");
    EXPECT_TRUE(matches(texts[1].second, time)) << texts[1].second;
    EXPECT_EQ(texts[2], std::make_pair(std::string("Software"), std::string("Quelix 1.0.0")));

    QXmlStreamReader svg(QByteArray::fromStdString(runner.text("plot.svg")));
    std::map<QString, QString> elements;
    while (!svg.atEnd()) {
        if (svg.readNext() == QXmlStreamReader::StartElement && (svg.name() == u"title" || svg.name() == u"desc"))
            elements[svg.name().toString()] = svg.readElementText();
    }
    EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();
    EXPECT_EQ(elements["title"].toStdString(), "Plot from " + source);
    EXPECT_TRUE(matches(elements["desc"].toStdString(), "Source: " + literally(source) + "\nCreation Time: " + time +
                                                            "\nSoftware: Quelix 1\\.0\\.0"))
        << elements["desc"].toStdString();

    const std::string pdf = runner.text("plot.pdf");
    // Searches from the last object header, where the document information is expected.
    const std::string info = pdf.substr(pdf.rfind(" 0 obj"));
    EXPECT_NE(info.find("/Title (Plot from " + source + ")"), std::string::npos) << info;
    EXPECT_NE(info.find("/Producer (Quelix 1.0.0)"), std::string::npos) << info;
    // 15 is the length of "/CreationDate (". The 24 characters after it are "D:", 14 digits, a
    // sign, two digits, a quote, two digits, a quote and ")".
    EXPECT_TRUE(matches(info.substr(info.find("/CreationDate (") + 15, 24), "D:\\d{14}[+-]\\d\\d'\\d\\d'\\)"));

    // Converted from a file, the same picture tells nothing of a capture.
    ASSERT_EQ(runner.cli({"convert", runner.path("plot.hgl"), runner.path("loaded.png")}).exit_code, 0);
    // A converted file carries no text chunks at all.
    EXPECT_TRUE(png_texts(runner.bytes("loaded.png")).empty());
}

}  // namespace
}  // namespace quelix::test
