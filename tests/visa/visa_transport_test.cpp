// The VISA transport through the built-in backend against
// `quelix-sim --vxi11`: commands and replies, blocks, the user's abort, the
// failures of opening, and the resource manager across an interface change.
#include "core/headless_host.h"
#include "core/settings.h"
#include "link/command_io.h"
#include "link/link_control.h"
#include "link/link_session.h"
#include "link/visa_transport.h"
#include "support/analyser_replies.h"
#include "support/pump_guard.h"
#include "support/run_process.h"
#include "support/sim_process.h"
#include "vxi11_harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace quelix {
namespace {

// Each test owns its host, settings and session, and reaches all three through ctx.
class VisaTransport : public ::testing::Test {
protected:
    void SetUp() override {
        // The VXI-11 resource string names only a host, so the test is skipped rather than failed
        // where no portmapper can be reached or started.
        if (!test::portmapper_available()) GTEST_SKIP() << "no portmapper (rpcbind) on loopback";
        settings.protocol = kProtocolVxi11;
        set_field_text(settings.ip_address, "127.0.0.1");
        // Sets the session's link kind to match the VXI-11 protocol before any link is opened.
        link_kind_for_protocol(settings.protocol, link.link_kind);
    }

    HeadlessHost host;
    Settings settings = start_settings();
    LinkSession link;
    // Declared last, so link, settings and host are already constructed when ctx is initialised
    // from them.
    LinkContext ctx{link, settings, host};
};

TEST_F(VisaTransport, CommandsRepliesAndBlocksOverVxi11) {
    test::SimProcess sim({"--vxi11", "--family", "3"});
    ASSERT_TRUE(sim.ok()) << sim.error();
    ASSERT_EQ(open_capture_link(ctx), 0);
    EXPECT_EQ(link.visa_session_open, 1);
    EXPECT_TRUE(link.visa_library.built_in());

    ASSERT_EQ(send_command(ctx, 6, "OID"), 0);
    char line[128];
    const int32_t count = read_reply_line(ctx, 6, line);
    ASSERT_GT(count, 0);
    // The returned line has no line feed and is null-terminated at index count.
    EXPECT_EQ(std::string(line, static_cast<std::size_t>(count)).find('\n'), std::string::npos);
    EXPECT_EQ(line[count], '\0');

    ASSERT_EQ(send_command(ctx, 6, "OBMP"), 0);
    std::vector<uint8_t> block;
    // The bitmap comes back whole: longer than 54 bytes, starting with BM, and visa_count equal to
    // the returned length.
    const int32_t length = ibnyinput(ctx, 6, block);
    ASSERT_GT(length, 54);
    EXPECT_EQ(block[0], 'B');
    EXPECT_EQ(block[1], 'M');
    EXPECT_EQ(link.visa_count, static_cast<uint32_t>(length));

    // The same bitmap into the caller's buffer; one too small fails.
    ASSERT_EQ(send_command(ctx, 6, "OBMP"), 0);
    // With 16 spare bytes the block fits, and read_block_into returns its length.
    std::vector<uint8_t> buffer(static_cast<std::size_t>(length) + 16);
    EXPECT_EQ(read_block_into(ctx, 6, buffer), length);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + length, block.begin()));
    ASSERT_EQ(send_command(ctx, 6, "OBMP"), 0);
    // No message exists before the failing read, so the single message checked afterwards must be
    // that read's report.
    EXPECT_TRUE(host.messages.empty());
    std::vector<uint8_t> small(16);
    // A 16-byte buffer cannot hold the block: the call returns -1 and reports the VXI-11 input
    // error with its cause.
    EXPECT_EQ(read_block_into(ctx, 6, small), -1);
    EXPECT_EQ(host.messages, std::vector<std::string>{
                                 "VXI-11 error while inputing a string\nBlock longer than the reply buffer\nEnsure that:\n"
                                 "(1) The Ethernet cable is connected\n(2) The Ethernet address is set correctly"});

    close_link(ctx);
    // close_link clears visa_session_open.
    EXPECT_EQ(link.visa_session_open, 0);
}

TEST_F(VisaTransport, EveryCaptureKindsDataComesBackOverVxi11) {
    test::SimProcess sim({"--vxi11", "--family", "3"});
    ASSERT_TRUE(sim.ok()) << sim.error();
    ASSERT_EQ(open_capture_link(ctx), 0);
    // Counts the capture kinds that returned data for family 3; at least five are expected.
    const int kinds = test::expect_every_capture_kind(ctx, 3);
    EXPECT_GE(kinds, 5);
    close_link(ctx);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(VisaTransport, EscapeDuringAReadTerminatesTheJob) {
    // The simulator delays every reply by 60 s, so this read can end only through the abort.
    test::SimProcess sim({"--vxi11", "--fault", "delay=60000"});
    ASSERT_TRUE(sim.ok()) << sim.error();
    ASSERT_EQ(open_capture_link(ctx), 0);
    ASSERT_EQ(send_command(ctx, 6, "OBMP"), 0);
    std::chrono::steady_clock::time_point aborted_at{};
    // From the third host pump on, the callback raises abort_request once and records when it did
    // so.
    host.on_pump = test::guarded_pump(link.abort_request, [&] {
        if (host.pumps >= 3 && link.abort_request == 0) {
            link.abort_request = 1;
            aborted_at = std::chrono::steady_clock::now();
        }
    });
    std::vector<uint8_t> block;
    // The aborted read returns -1, leaves the block empty, clears link_wait and sets error code
    // 129, with the keyboard-termination report and one beep.
    EXPECT_EQ(ibnyinput(ctx, 6, block), -1);
    // As on every link, within 200 ms of the Escape.
    EXPECT_LT(std::chrono::steady_clock::now() - aborted_at, std::chrono::milliseconds(200));
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(link.link_wait, 0);
    EXPECT_EQ(link.visa_error_code, 129);
    EXPECT_EQ(host.messages, std::vector<std::string>{
                                 "VXI-11 error while inputing a string\nTerminated from keyboard\nEnsure that:\n"
                                 "(1) The Ethernet cable is connected\n(2) The Ethernet address is set correctly"});
    EXPECT_EQ(host.beeps, 1);
    close_link(ctx);
}

TEST_F(VisaTransport, ATimeLimitBecomesTheSessionTimeoutAndEndsASilentRead) {
    test::SimProcess sim({"--vxi11", "--fault", "delay=5000"});
    ASSERT_TRUE(sim.ok()) << sim.error();
    // idle_limit is set before opening so that it is applied to the session, where
    // VI_ATTR_TMO_VALUE (in milliseconds) then reads back as 300.
    link.idle_limit = std::chrono::milliseconds{300};
    ASSERT_EQ(open_capture_link(ctx), 0);
    uint32_t timeout = 0;
    ASSERT_EQ(link.visa_library.api().viGetAttribute(link.visa_session, VI_ATTR_TMO_VALUE, &timeout), VI_SUCCESS);
    EXPECT_EQ(timeout, 300u);
    ASSERT_EQ(send_command(ctx, 6, "OID"), 0);
    // This pump never sets abort_request, so only the 300 ms session timeout can end the read.
    host.on_pump = test::guarded_pump(link.abort_request);
    const auto start = std::chrono::steady_clock::now();
    char line[128];
    EXPECT_EQ(read_reply_line(ctx, 6, line), -1);
    // The read ends long before the simulator's 5 s delay, with error code 128 and the timeout
    // report.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(link.visa_error_code, 128);
    EXPECT_EQ(host.messages, std::vector<std::string>{
                                 "VXI-11 error while inputing a string\nTerminated on timeout\nEnsure that:\n"
                                 "(1) The Ethernet cable is connected\n(2) The Ethernet address is set correctly"});
    close_link(ctx);
}

TEST_F(VisaTransport, ALostInstrumentFailsTheTransferWithAReport) {
    test::SimProcess sim({"--vxi11"});
    ASSERT_TRUE(sim.ok()) << sim.error();
    ASSERT_EQ(open_capture_link(ctx), 0);
    // Stopping the simulator after the link is open makes the next write fail, so send_command
    // returns 1.
    sim.stop();
    EXPECT_EQ(send_command(ctx, 6, "OID"), 1);
    ASSERT_EQ(host.messages.size(), 1u);
    // rfind with position 0 checks only the message's prefix.
    EXPECT_EQ(host.messages[0].rfind("VXI-11 error while outputing a string\n", 0), 0u) << host.messages[0];
    close_link(ctx);
}

TEST_F(VisaTransport, SwitchingBetweenUsbAndVxi11KeepsTheResourceManager) {
    test::SimProcess sim({"--vxi11"});
    ASSERT_TRUE(sim.ok()) << sim.error();
    // Opens the resource manager without a session, and its handle is kept for comparison below.
    prepare_link_library(ctx);
    ASSERT_EQ(link.visa_rm_open, 1);
    const ViSession rm = link.visa_rm;

    // The old settings are passed so apply_interface_change can compare them with the new ones.
    Settings before = settings;
    settings.protocol = kProtocolUsb;
    settings.usb_vendor_id = 0x1A2B;
    settings.usb_product_id = 0x00C4;
    set_field_text(settings.usb_serial, "ABC");
    apply_interface_change(ctx, before);
    EXPECT_EQ(link.visa_rm_open, 1);
    EXPECT_EQ(link.visa_rm, rm);
    // No such USB instrument here.
    EXPECT_EQ(open_capture_link(ctx), 1);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Can't open a new VISA connection"});
    EXPECT_EQ(link.visa_session_open, 0);

    before = settings;
    settings.protocol = kProtocolVxi11;
    apply_interface_change(ctx, before);
    EXPECT_EQ(link.visa_rm, rm);
    ASSERT_EQ(open_capture_link(ctx), 0);
    ASSERT_EQ(send_command(ctx, 6, "OID"), 0);
    char line[128];
    EXPECT_GT(read_reply_line(ctx, 6, line), 0);
    // shut_down_link leaves visa_rm_open at 0.
    shut_down_link(ctx);
    EXPECT_EQ(link.visa_rm_open, 0);
}

TEST_F(VisaTransport, MissingVisaLibraryAndUnreachableInstrumentAreReported) {
    // A library path that does not exist makes loading fail before any resource manager is opened.
    link.visa_library.use_library("/nonexistent/libvisa.so");
    EXPECT_EQ(open_capture_link(ctx), 1);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Can't load the VISA DLL"});
    EXPECT_EQ(link.visa_rm_open, 0);

    // Nothing serves VXI-11 now.
    LinkSession other;
    LinkContext other_ctx{other, settings, host};
    EXPECT_EQ(open_capture_link(other_ctx), 1);
    EXPECT_EQ(host.messages.back(), "Can't open a new VISA connection");
}

constexpr const char* kPython = "/usr/bin/python3";

// pyvisa-py is present when importing it in python3 exits with 0.
bool have_pyvisa() { return test::run_process(kPython, {"-c", "import pyvisa_py"}).exit_code == 0; }

// A pyvisa-py script on the simulator's instrument `inst`, 10 s timeout:
// what it prints, after checking that it ran to its end.
std::string run_pyvisa(const std::string& body) {
    // The body runs between opening the resource, with a 10000 ms timeout, and closing it; a
    // script that raises exits non-zero, which fails the test with its stderr attached.
    const std::string script =
        "import pyvisa, time\n"
        "rm = pyvisa.ResourceManager('@py')\n"
        "inst = rm.open_resource('TCPIP::127.0.0.1::INSTR')\n"
        "inst.timeout = 10000\n" +
        body + "inst.close()\n";
    const test::ProcessResult result = test::run_process(kPython, {"-c", script});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return result.out;
}

// An independent VXI-11 client (Debian's python3-pyvisa-py) reads from the
// simulator: it speaks the standard protocol, not only our dialect of it.
TEST_F(VisaTransport, SimulatorAnswersAnIndependentVxi11Client) {
    if (!have_pyvisa()) GTEST_SKIP() << "python3-pyvisa-py is not installed";
    test::SimProcess sim({"--vxi11", "--family", "2"});
    ASSERT_TRUE(sim.ok()) << sim.error();
    // data[1] is the number of length digits n, and data[2:2+n] is the announced length L, so the
    // check is L + 3 + n == len(data); for example n = 4 and L = 1000 give '#', '4', four digits,
    // 1000 bytes and one trailing byte, 1007 in all.
    const std::string out = run_pyvisa(
        "print(inst.query('OID').strip())\n"
        "inst.write('OBMP')\n"
        "data = inst.read_raw()\n"
        "print(data[:1].decode(), int(data[2:2 + int(data[1:2])]) + 3 + int(data[1:2]) == len(data))\n");
    const std::size_t newline = out.find('\n');
    ASSERT_NE(newline, std::string::npos);
    // The first printed line is the identity reply; only its being non-empty is checked.
    EXPECT_FALSE(out.substr(0, newline).empty());
    // A definite-length block whose announced length matches what came.
    EXPECT_EQ(out.substr(newline + 1), "# True\n");
}

// The same client with a slow analyser: its 10 s timeout is the one that
// counts, and its exclusive lock is taken and given back.
TEST_F(VisaTransport, IndependentClientWaitsItsOwnTimeoutAndLocks) {
    if (!have_pyvisa()) GTEST_SKIP() << "python3-pyvisa-py is not installed";
    test::SimProcess sim({"--vxi11", "--fault", "delay=1500"});
    ASSERT_TRUE(sim.ok()) << sim.error();
    // With the simulator's 1.5 s delay, the timed query must take at least 1.4 s, still within the
    // client's own 10 s timeout, while the exclusive lock is held.
    const std::string out = run_pyvisa(
        "inst.lock_excl(5000)\n"
        "start = time.monotonic()\n"
        "print(inst.query('OID').strip().split(',')[0])\n"
        "print(time.monotonic() - start >= 1.4)\n"
        "inst.unlock()\n");
    // The first comma-separated field of the default simulator's identity, then True for the
    // elapsed time.
    EXPECT_EQ(out, "5862A\nTrue\n");
}

}  // namespace
}  // namespace quelix
