// quelix-cli capture against quelix-sim: every capture type into the file
// formats its extension picks, the trace pens of merged runs, and the exit
// status and stderr of link failures.
#include "cli_runner.h"

#include "core/settings.h"
#include "link/loopback_server.h"

#include <QImage>
#include <QProcess>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pty.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quelix::test {
namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

enum class Kind { kBmp, kPng, kJpeg, kEmf, kWmf, kHpgl, kPgr, kTabular, kTabs, kS2p, kLog };

// A plot or page rendered to a bitmap has the page's size.
constexpr int kPageWidth = 1280;
constexpr int kPageHeight = 1734;

struct CaptureCase {
    const char* file;
    std::vector<std::string> options;
    Kind kind;
};

void expect_kind(const std::vector<uint8_t>& bytes, Kind kind, const std::string& file) {
    const std::string text(bytes.begin(), bytes.end());
    switch (kind) {
    case Kind::kBmp:
        EXPECT_TRUE(starts_with(bytes, "BM")) << file;
        EXPECT_EQ(text.find("##OPGR"), std::string::npos) << file;
        break;
    case Kind::kPng:
        EXPECT_TRUE(starts_with(bytes, kPngSignature)) << file;
        break;
    case Kind::kJpeg:
        EXPECT_TRUE(starts_with(bytes, "\xFF\xD8\xFF")) << file;
        break;
    case Kind::kEmf:
        // EMR_HEADER, then the " EMF" signature at offset 40.
        EXPECT_TRUE(starts_with(bytes, std::string_view("\x01\0\0\0", 4))) << file;
        EXPECT_EQ(text.substr(40, 4), " EMF") << file;
        break;
    case Kind::kWmf:
        EXPECT_TRUE(starts_with(bytes, "\xD7\xCD\xC6\x9A")) << file;  // the placeable key
        break;
    case Kind::kHpgl:
        EXPECT_TRUE(starts_with(bytes, "IN;")) << file;
        EXPECT_NE(text.find("SP2"), std::string::npos) << file;
        break;
    case Kind::kPgr:
        // The page's bitmap, then its header text behind the marker.
        EXPECT_TRUE(starts_with(bytes, "BM")) << file;
        EXPECT_NE(text.find("##OPGR"), std::string::npos) << file;
        break;
    case Kind::kTabular:
        EXPECT_NE(text.find("MODEL:"), std::string::npos) << file;
        break;
    case Kind::kTabs:
        EXPECT_NE(text.find("PNT\tFREQUENCY"), std::string::npos) << file;
        break;
    case Kind::kS2p:
        EXPECT_NE(text.find("\n# GHz"), std::string::npos) << file;
        break;
    case Kind::kLog:
        EXPECT_TRUE(text.starts_with("SERVICE LOG")) << file;
        break;
    }
}

TEST(CliCapture, EveryTypeIntoTheFormatsItsExtensionPicks) {
    SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    const CaptureCase cases[] = {
        {"shot.bmp", {}, Kind::kBmp},
        {"shot.png", {"--scheme", "true"}, Kind::kPng},
        {"shot.xyz", {"--type", "tabular"}, Kind::kBmp},  // any other extension: a bitmap
        {"plot.hgl", {}, Kind::kHpgl},
        {"page.pgr", {}, Kind::kPgr},
        {"data.dat", {}, Kind::kTabular},
        {"data.tab", {}, Kind::kTabs},
        {"data.TXT", {"--type", "tabular"}, Kind::kTabular},
        {"sweep.s2p", {}, Kind::kS2p},
        {"service.log", {}, Kind::kLog},
        {"shot.jpg", {}, Kind::kJpeg},
        {"shot.emf", {}, Kind::kEmf},
        {"plot.emf", {"--type", "plot"}, Kind::kEmf},
        {"plot.wmf", {"--type", "plot"}, Kind::kWmf},
        {"page.emf", {"--type", "page"}, Kind::kEmf},
    };
    CliRunner runner;
    for (const CaptureCase& c : cases) {
        const ProcessResult r = runner.capture(sim, c.file, c.options);
        EXPECT_EQ(r.exit_code, 0) << c.file << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.file;
        expect_kind(runner.bytes(c.file), c.kind, c.file);
    }
    // A plot or page saved as an image is the rendered page.
    for (const char* type : {"plot", "page"}) {
        for (const char* extension : {".png", ".jpg", ".bmp"}) {
            const std::string file = std::string("rendered-") + type + extension;
            const ProcessResult r = runner.capture(sim, file, {"--type", type});
            EXPECT_EQ(r.exit_code, 0) << file << ": " << r.err;
            const QImage image(QString::fromStdString(runner.path(file)));
            EXPECT_EQ(image.size(), QSize(kPageWidth, kPageHeight)) << file;
        }
    }
    // Overrides stay out of the settings file unless asked.
    EXPECT_FALSE(std::filesystem::exists(runner.settings_path()));
}

bool has_colour(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() != c.green() || c.green() != c.blue()) return true;
        }
    return false;
}

TEST(CliCapture, TheColourSchemeReachesThePlotPens) {
    SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    CliRunner runner;
    ASSERT_EQ(runner.capture(sim, "bw.png", {"--type", "plot", "--scheme", "bw"}).exit_code, 0);
    ASSERT_EQ(runner.capture(sim, "colour.png", {"--type", "plot", "--scheme", "colour"}).exit_code, 0);
    const QImage bw(QString::fromStdString(runner.path("bw.png")));
    const QImage colour(QString::fromStdString(runner.path("colour.png")));
    ASSERT_FALSE(bw.isNull());
    EXPECT_FALSE(has_colour(bw));
    EXPECT_TRUE(has_colour(colour));
}

TEST(CliCapture, SaveSettingsKeepsTheTypeTheFileAskedFor) {
    SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    CliRunner runner;
    ASSERT_EQ(runner.capture(sim, "plot.hgl", {"--save-settings"}).exit_code, 0);
    Settings saved = start_settings();
    ASSERT_EQ(load_settings(saved, runner.settings_path()), 1);
    EXPECT_EQ(saved.capture_type, kCapturePlot);
    EXPECT_EQ(saved.tcp_port, sim.tcp_port());
    EXPECT_EQ(saved.multiple_hpgl_traces, 0);
}

TEST(CliCapture, MergedRunsTakeSuccessivePens) {
    SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    CliRunner runner;
    // The first run writes a plain plot; each later one adds a trace.
    for (int run = 0; run < 4; ++run) {
        const ProcessResult r = runner.capture(sim, "sweeps.hgl", {"--merge"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
    }
    const std::string plot = runner.text("sweeps.hgl");
    for (const char* pen : {"BA0", "BA1", "BA2"}) EXPECT_EQ(count_of(plot, pen), 1u) << pen;
    EXPECT_EQ(count_of(plot, "BA3"), 0u);
    // Every trace sits in the first plot's pen-2 span, in the order captured.
    EXPECT_LT(plot.find("BA0"), plot.find("BA1"));
    EXPECT_LT(plot.find("BA1"), plot.find("BA2"));
    EXPECT_EQ(count_of(plot, "SP2"), 1u);
}

// UDP on one machine: the simulator listens on another loopback address,
// with address reuse, so the tool can bind the same port for the answers.
// What comes over UDP is what the same simulator sends over TCP.
TEST(CliCapture, PlotAndBitmapOverUdpFromTheSimulator) {
    SimProcess sim({"--host", "127.0.0.2", "--udp-port", "0"});
    ASSERT_TRUE(sim.ok()) << sim.error();
    ASSERT_GT(sim.udp_port(), 0);
    CliRunner runner;
    const Kind kinds[] = {Kind::kHpgl, Kind::kBmp};
    const char* files[] = {"plot.hgl", "shot.bmp"};
    for (std::size_t i = 0; i < std::size(files); ++i) {
        const std::string file = files[i];
        SCOPED_TRACE(file);
        ProcessResult r = runner.cli({"capture", "-o", runner.path("udp-" + file), "--protocol", "udp", "--ip",
                                      "127.0.0.2", "--udp-port", std::to_string(sim.udp_port())});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        expect_kind(runner.bytes("udp-" + file), kinds[i], file);
        r = runner.cli({"capture", "-o", runner.path(file), "--protocol", "tcp", "--ip", "127.0.0.2", "--port",
                        std::to_string(sim.tcp_port())});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(runner.bytes("udp-" + file), runner.bytes(file));
    }
}

TEST(CliCapture, ExitStatusAndMessagesOfFailures) {
    SimProcess bad_greeting({"--fault", "bad-greeting"});
    ASSERT_TRUE(bad_greeting.ok()) << bad_greeting.error();
    CliRunner runner;
    ProcessResult r = runner.capture(bad_greeting, "shot.bmp");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "Can't Open An Ethernet Socket\n");
    EXPECT_FALSE(std::filesystem::exists(runner.dir / "shot.bmp"));

    // Nothing listens on the port of a stopped simulator.
    SimProcess stopped;
    ASSERT_TRUE(stopped.ok()) << stopped.error();
    stopped.stop();
    r = runner.capture(stopped, "shot.bmp");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "Can't Open An Ethernet Socket\n");

    // A file that cannot be written after a good capture.
    SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    r = runner.capture(sim, "missing/shot.bmp");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "Disk Error While Saving File\n");
}

// Replies that are not what was asked end the run with their reason and
// no file, whatever is being captured.
TEST(CliCapture, RepliesThatAreNotWhatWasAskedSayWhyAndWriteNothing) {
    const std::string advice = "Ensure that:\n(1) The TCP/IP cable is connected\n(2) The TCP/IP address is set correctly\n";
    const std::pair<const char*, const char*> faults[] = {
        {"close-mid-reply", "Connection closed by the analyser"},
        {"indefinite-block", "Reply is not a definite-length block"},
        {"zero-length-block", "Reply is not a definite-length block"},
    };
    CliRunner runner;
    for (const auto& [fault, reason] : faults) {
        SimProcess sim({"--fault", fault});
        ASSERT_TRUE(sim.ok()) << sim.error();
        for (const char* file : {"shot.png", "plot.hgl", "data.s2p"}) {
            SCOPED_TRACE(std::string(fault) + " " + file);
            const ProcessResult r = runner.capture(sim, file);
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_EQ(r.err, "TCP/IP error while inputing a string\n" + std::string(reason) + "\n" + advice);
            EXPECT_FALSE(std::filesystem::exists(runner.dir / file));
        }
    }
}

TEST(CliCapture, BadUsageExitsWithTwo) {
    CliRunner runner;
    const std::vector<std::vector<std::string>> cases = {
        {"capture"},                                        // no -o
        {"capture", "-o", runner.path("x.bmp"), "extra"},   // stray argument
        {"capture", "--merge", "-o", runner.path("x.png")}, // merging needs a plot file
        {"capture", "-o", runner.path("x.bmp"), "--type", "film"},
        {"capture", "-o", runner.path("x.bmp"), "--gpib-library"},
        {"capture", "-o", runner.path("x.bmp"), "--no-such-option"},
    };
    for (const auto& args : cases) {
        const ProcessResult r = runner.cli(args);
        EXPECT_EQ(r.exit_code, 2) << args.back() << ": " << r.err;
        EXPECT_TRUE(r.err.starts_with("quelix-cli: ")) << r.err;
    }
}

// Waits until the simulator's command log shows the tool's first
// `commands` commands, so its Ctrl+C handler is in place and it waits for
// the reply to the last of them.
bool wait_for_command(const std::filesystem::path& log, std::size_t commands = 1) {
    for (int i = 0; i < 500; ++i) {
        std::ifstream in(log);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (count_of(text, "\n") >= commands) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// One Ctrl+C ends the run, whether the analyser does not answer its
// identification or a data command.
TEST(CliCapture, CtrlCAbortsAtTheFirstCommandOrAStalledReply) {
    const std::pair<const char*, std::size_t> cases[] = {{"delay=60000", 1}, {"stall", 2}};
    for (const auto& [fault, commands] : cases) {
        SCOPED_TRACE(fault);
        CliRunner runner;
        const std::string log = runner.path("sim.log");
        SimProcess sim({"--fault", fault, "--log", log});
        ASSERT_TRUE(sim.ok()) << sim.error();
        QStringList qargs;
        for (const std::string& a : runner.capture_arguments(sim, "shot.bmp")) qargs << QString::fromStdString(a);
        QProcess cli;
        cli.start(QUELIX_CLI_PATH, qargs);
        ASSERT_TRUE(cli.waitForStarted());
        ASSERT_TRUE(wait_for_command(log, commands));
        ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
        ASSERT_TRUE(cli.waitForFinished(20000));
        EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(cli.exitCode(), 1);
        EXPECT_EQ(cli.readAllStandardError().toStdString(),
                  "TCP/IP error while inputing a string\n"
                  "Terminated from keyboard\n"
                  "Ensure that:\n"
                  "(1) The TCP/IP cable is connected\n"
                  "(2) The TCP/IP address is set correctly\n");
        EXPECT_FALSE(std::filesystem::exists(runner.dir / "shot.bmp"));
    }
}

// Whether process `pid` holds a socket open.
bool holds_socket(qint64 pid) {
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        if (std::filesystem::read_symlink(fd.path(), error).string().starts_with("socket:")) return true;
    }
    return false;
}

// Ctrl+C once the capture is in and its file is being encoded: the run
// ends with "Terminated from keyboard" and writes no file, not even a
// temporary one.
TEST(CliCapture, CtrlCWhileTheFileIsEncodedWritesNoFile) {
    CliRunner runner;
    const std::string log = runner.path("sim.log");
    SimProcess sim({"--screen", "2048x2048", "--log", log});
    ASSERT_TRUE(sim.ok()) << sim.error();
    QStringList qargs;
    for (const std::string& a : runner.capture_arguments(sim, "shot.png", {"--scheme", "true"}))
        qargs << QString::fromStdString(a);
    QProcess cli;
    cli.start(QUELIX_CLI_PATH, qargs);
    ASSERT_TRUE(cli.waitForStarted());
    ASSERT_TRUE(wait_for_command(log, 2));
    // The link closes once the bitmap is in; encoding it takes a while.
    bool linked = false;
    for (int i = 0; i < 30000 && !(linked && !holds_socket(cli.processId())); ++i) {
        linked = linked || holds_socket(cli.processId());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(linked);
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(20000));
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 1);
    EXPECT_EQ(cli.readAllStandardError().toStdString(), "Terminated from keyboard\n");
    for (const auto& entry : std::filesystem::directory_iterator(runner.dir.path()))
        EXPECT_TRUE(entry.path().filename() == "sim.log" || entry.path().filename() == "q.HIS") << entry.path();
}

// A reply that is no plot fails the run, and the file the user named keeps
// what it held.
TEST(CliCapture, AReplyThatIsNoPlotKeepsTheOldFile) {
    CliRunner runner;
    LoopbackServer analyser({send_bytes(kTestGreeting), read_line(), send_bytes("5862A,1,V1.50\n"), read_line(),
                             send_bytes("#262BM" + std::string(60, '\0') + "\n")},
                            std::nullopt);
    write_file(runner.dir / "plot.hgl", {'o', 'l', 'd'});
    const ProcessResult r = runner.cli({"capture", "-o", runner.path("plot.hgl"), "--protocol", "tcp", "--ip",
                                        "127.0.0.1", "--port", std::to_string(analyser.port()), "--scheme", "bw"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "HPGL Data is Corrupt\n");
    EXPECT_EQ(runner.text("plot.hgl"), "old");
    EXPECT_EQ(analyser.lines(), (std::vector<std::string>{"OID", "OHGL"}));
}

// A VISA library that cannot be loaded is said once, and nothing is tried.
TEST(CliCapture, AVisaLibraryThatCannotBeLoadedIsSaidOnce) {
    CliRunner runner;
    const ProcessResult r = runner.cli({"capture", "-o", runner.path("shot.bmp"), "--protocol", "vxi11", "--ip",
                                        "127.0.0.1", "--visa-library", runner.path("absent.so")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "Can't load the VISA DLL\n");
    EXPECT_FALSE(std::filesystem::exists(runner.dir / "shot.bmp"));
}

// Runs the tool on a pseudo-terminal and returns what it wrote there.
std::string run_on_terminal(const std::vector<std::string>& args, int& exit_code) {
    std::vector<char*> argv{const_cast<char*>(QUELIX_CLI_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        execv(QUELIX_CLI_PATH, argv.data());
        _exit(127);
    }
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

TEST(CliCapture, ProgressLineOnlyOnATerminal) {
    SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    CliRunner runner;
    // Tabular data is written as it arrived, so the file's size is the block's.
    int exit_code = -1;
    const std::string shown = run_on_terminal(runner.capture_arguments(sim, "data.dat"), exit_code);
    EXPECT_EQ(exit_code, 0) << shown;
    const std::string total = std::to_string(runner.bytes("data.dat").size());
    EXPECT_NE(shown.find("Received " + total + " of " + total + " bytes (100%)"), std::string::npos) << shown;

    // Not a terminal: nothing but messages.
    const ProcessResult piped = runner.capture(sim, "shot.bmp");
    EXPECT_EQ(piped.exit_code, 0);
    EXPECT_EQ(piped.err, "");
}

TEST(CliCapture, GpibThroughTheDriverLibraryNamedOnTheCommandLine) {
    CliRunner runner;
    const std::vector<std::string> gpib{"capture", "-o", runner.path("plot.hgl"), "--protocol", "gpib"};
    std::vector<std::string> args = gpib;
    args.insert(args.end(), {"--gpib-library", QUELIX_FAKE_GPIB_PATH});
    ProcessResult r = runner.cli(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    expect_kind(runner.bytes("plot.hgl"), Kind::kHpgl, "plot.hgl");

    args = gpib;
    args.push_back("--gpib-library=" + runner.path("absent.so"));
    r = runner.cli(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "Can't Find GPIB Board\n");
}

}  // namespace
}  // namespace quelix::test

namespace quelix::test {
namespace {

// Through the simulator's GPIB adapter, on its TCP port and on its
// pseudo-terminal, every capture type writes the very bytes the same
// capture writes over TCP.
TEST(CliCapture, EveryTypeThroughTheGpibAdapterAsOverTcp) {
    SimProcess sim({"--adapter"});
    ASSERT_TRUE(sim.ok()) << sim.error();
    CliRunner runner;
    const std::string ends[] = {"127.0.0.1:" + std::to_string(sim.adapter_port()), sim.adapter_pty()};
    for (const char* file : {"shot.bmp", "plot.hgl", "page.pgr", "data.dat", "sweep.s2p", "service.log"}) {
        SCOPED_TRACE(file);
        const ProcessResult tcp = runner.capture(sim, file);
        ASSERT_EQ(tcp.exit_code, 0) << tcp.err;
        const std::vector<uint8_t> expected = runner.bytes(file);
        ASSERT_FALSE(expected.empty());
        for (std::size_t i = 0; i < std::size(ends); ++i) {
            SCOPED_TRACE(ends[i]);
            const std::string copy = std::to_string(i) + "-" + file;
            const ProcessResult r =
                runner.cli({"capture", "-o", runner.path(copy), "--protocol", "adapter", "--adapter", ends[i]});
            ASSERT_EQ(r.exit_code, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_TRUE(runner.bytes(copy) == expected);
        }
    }
}

TEST(CliCapture, NoGpibAdapterAndBadAdapterTargets) {
    CliRunner runner;
    ProcessResult r = runner.cli({"capture", "-o", runner.path("x.bmp"), "--protocol", "adapter", "--adapter",
                                  "/nonexistent/ttyUSB0"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "No GPIB adapter answers on /nonexistent/ttyUSB0\n");
    for (const char* target : {"host:0", "host:65536", "host:x", ":1234", "a b"}) {
        r = runner.cli({"capture", "-o", runner.path("x.bmp"), "--protocol", "adapter", "--adapter", target});
        EXPECT_EQ(r.exit_code, 2) << target;
        EXPECT_EQ(r.err, "quelix-cli: bad --adapter '" + std::string(target) + "'\n");
    }
}

}  // namespace
}  // namespace quelix::test
