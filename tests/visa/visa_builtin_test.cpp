// The built-in VISA backend: asynchronous jobs completing into the event
// queue, the 10 ms wait, termination, and real sessions over VXI-11 and a
// usbtmc-like device node.
#include "link/visa_builtin.h"
#include "support/temp_dir.h"
#include "vxi11_harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <deque>
#include <string>

namespace quelix {
namespace {

using namespace std::chrono_literals;

// An instrument that takes every write and answers reads from a script.
class ScriptedInstrument : public VisaInstrument {
public:
    // Shared with the test so writes and aborts can still be read after the session takes
    // ownership of the instrument.
    struct Log {
        std::string written;
        std::vector<bool> end_flags;
        int aborts = 0;
    };
    explicit ScriptedInstrument(Log& log) : log_(log) {}

    // Takes every write whole and records whether it carried END.
    VisaTransfer write(std::span<const uint8_t> bytes, bool end, std::chrono::milliseconds) override {
        log_.written.append(bytes.begin(), bytes.end());
        log_.end_flags.push_back(end);
        return {VI_SUCCESS, static_cast<uint32_t>(bytes.size()), false};
    }
    VisaTransfer read(std::span<uint8_t> into, std::chrono::milliseconds budget) override {
        // With no reply scripted, the read waits out its whole budget and reports a timeout, as a
        // silent instrument would.
        if (replies.empty()) {
            std::this_thread::sleep_for(budget);
            return {VI_ERROR_TMO, 0, false};
        }
        std::size_t most = into.size();
        // With drip set, a read before the next byte is due sleeps for the rest of the gap, capped
        // by the budget, and times out empty. Once the byte is due it hands over exactly one byte.
        if (drip.count() > 0) {
            // A slow instrument: one byte every `drip`.
            const auto due = last_byte_ + drip;
            if (std::chrono::steady_clock::now() < due) {
                std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                    budget, due - std::chrono::steady_clock::now()));
                return {VI_ERROR_TMO, 0, false};
            }
            last_byte_ = std::chrono::steady_clock::now();
            most = 1;
        }
        // Replies are consumed from the front. END comes with the byte that empties a reply, which
        // is then removed so the next read starts on the next reply.
        std::string& r = replies.front();
        const std::size_t n = std::min(most, r.size());
        std::copy_n(r.begin(), n, into.begin());
        r.erase(0, n);
        const bool end = r.empty();
        if (end) replies.pop_front();
        return {VI_SUCCESS, static_cast<uint32_t>(n), end};
    }
    void abort() override { ++log_.aborts; }

    std::deque<std::string> replies;
    std::chrono::milliseconds drip{0};

private:
    Log& log_;
    // Set at construction, so the first dripped byte comes at once if the instrument was built at
    // least one drip interval earlier.
    std::chrono::steady_clock::time_point last_byte_ = std::chrono::steady_clock::now();
};

// status is what viWaitOnEvent returned; count and job_status are read from the event only when
// that status is not an error.
struct Waited {
    ViStatus status;
    uint32_t count = 0;
    ViStatus job_status = VI_SUCCESS;
};

Waited wait_event(BuiltinVisa& visa, ViSession vi, uint32_t timeout = 10) {
    ViEvent event = 0;
    ViEventType type = 0;
    // One wait of timeout milliseconds, 10 by default.
    Waited w{visa.viWaitOnEvent(vi, VI_ALL_ENABLED_EVENTS, timeout, &type, &event)};
    // A status of 0 or above also admits success codes such as VI_SUCCESS_QUEUE_NEMPTY. Each event
    // read here is closed after its attributes are taken.
    if (w.status >= 0) {
        EXPECT_EQ(type, VI_EVENT_IO_COMPLETION);
        EXPECT_EQ(visa.viGetAttribute(event, VI_ATTR_RET_COUNT_32, &w.count), VI_SUCCESS);
        EXPECT_EQ(visa.viGetAttribute(event, VI_ATTR_STATUS, &w.job_status), VI_SUCCESS);
        EXPECT_EQ(visa.viClose(event), VI_SUCCESS);
    }
    return w;
}

class BuiltinVisaJobs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(visa.viOpenDefaultRM(&rm), VI_SUCCESS);
        // instrument keeps a raw pointer for scripting replies, while the session owns the object
        // after adopt.
        auto owned = std::make_unique<ScriptedInstrument>(log);
        instrument = owned.get();
        vi = visa.adopt(rm, std::move(owned));
        // Completion events are queued so the tests can collect them with viWaitOnEvent.
        ASSERT_EQ(visa.viEnableEvent(vi, VI_EVENT_IO_COMPLETION, VI_QUEUE, VI_NULL), VI_SUCCESS);
    }

    BuiltinVisa visa;
    ScriptedInstrument::Log log;
    ScriptedInstrument* instrument = nullptr;
    ViSession rm = 0, vi = 0;
};

TEST_F(BuiltinVisaJobs, WritesCarryEndOnlyWhenSendEndIsOn) {
    const std::string text = "OID";
    const uint8_t lf = '\n';
    // With send END off the first write carries no END; the setting is read separately for each
    // job.
    ASSERT_EQ(visa.viSetAttribute(vi, VI_ATTR_SEND_END_EN, VI_FALSE), VI_SUCCESS);
    ViJobId job = 0;
    ASSERT_EQ(visa.viWriteAsync(vi, reinterpret_cast<const uint8_t*>(text.data()), 3, &job), VI_SUCCESS);
    // Nothing moves until the wait runs the job.
    EXPECT_TRUE(log.written.empty());
    const Waited w1 = wait_event(visa, vi);
    EXPECT_EQ(w1.status, VI_SUCCESS);
    EXPECT_EQ(w1.count, 3u);
    ASSERT_EQ(visa.viSetAttribute(vi, VI_ATTR_SEND_END_EN, VI_TRUE), VI_SUCCESS);
    ASSERT_EQ(visa.viWriteAsync(vi, &lf, 1, &job), VI_SUCCESS);
    EXPECT_EQ(wait_event(visa, vi).count, 1u);
    // Both jobs reach the instrument in order, and only the second one has END.
    EXPECT_EQ(log.written, "OID\n");
    EXPECT_EQ(log.end_flags, (std::vector<bool>{false, true}));
}

TEST_F(BuiltinVisaJobs, ReadsEndAtEndOrCountAndTimeOutWithoutData) {
    std::vector<uint8_t> buffer(16);
    ViJobId job = 0;
    ASSERT_EQ(visa.viReadAsync(vi, buffer.data(), 16, &job), VI_SUCCESS);
    const auto start = std::chrono::steady_clock::now();
    // With no reply the wait runs the read for at least its 10 ms and returns VI_ERROR_TMO. The
    // same job stays pending and completes at the next wait once a reply exists.
    EXPECT_EQ(wait_event(visa, vi).status, VI_ERROR_TMO);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 10ms);

    instrument->replies.push_back("#15hello\n");
    const Waited w = wait_event(visa, vi);
    EXPECT_EQ(w.status, VI_SUCCESS);
    // The whole 9-byte reply ends with END before the 16-byte buffer is full.
    EXPECT_EQ(w.count, 9u);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 9), "#15hello\n");

    instrument->replies.push_back("0123456789");
    // A 4-byte read of a 10-byte reply stops at the count with VI_SUCCESS_MAX_CNT, and the rest
    // stays in the reply.
    ASSERT_EQ(visa.viReadAsync(vi, buffer.data(), 4, &job), VI_SUCCESS);
    const Waited counted = wait_event(visa, vi);
    EXPECT_EQ(counted.count, 4u);
    EXPECT_EQ(counted.job_status, VI_SUCCESS_MAX_CNT);
}

TEST_F(BuiltinVisaJobs, TerminateAbortsTheRunningJobAndQueuesItsEvent) {
    std::vector<uint8_t> buffer(16);
    ViJobId first = 0, second = 0, third = 0;
    ASSERT_EQ(visa.viReadAsync(vi, buffer.data(), 16, &first), VI_SUCCESS);
    // The wait leaves the read running for lack of data, so terminate hits a running job and
    // aborts the instrument once.
    EXPECT_EQ(wait_event(visa, vi).status, VI_ERROR_TMO);
    ASSERT_EQ(visa.viTerminate(vi, 0, first), VI_SUCCESS);
    EXPECT_EQ(log.aborts, 1);
    const Waited aborted = wait_event(visa, vi);
    EXPECT_EQ(aborted.status, VI_SUCCESS);
    // The aborted job still queues an event: the wait succeeds and the job status is
    // VI_ERROR_ABORT. The id is then no longer valid.
    EXPECT_EQ(aborted.job_status, VI_ERROR_ABORT);
    EXPECT_EQ(visa.viTerminate(vi, 0, first), VI_ERROR_INV_JOB_ID);

    // Two events waiting: the first comes with VI_SUCCESS_QUEUE_NEMPTY.
    instrument->replies.push_back("x\n");
    // The second read has "x\n" to take, and the third is queued behind it.
    ASSERT_EQ(visa.viReadAsync(vi, buffer.data(), 16, &second), VI_SUCCESS);
    ASSERT_EQ(visa.viReadAsync(vi, buffer.data(), 16, &third), VI_SUCCESS);
    // Terminating the queued third job drops it without calling abort, yet both jobs still leave
    // events.
    ASSERT_EQ(visa.viTerminate(vi, 0, third), VI_SUCCESS);
    EXPECT_EQ(log.aborts, 1);  // a queued job is dropped without touching the instrument
    EXPECT_EQ(wait_event(visa, vi).status, VI_SUCCESS_QUEUE_NEMPTY);
    EXPECT_EQ(wait_event(visa, vi).status, VI_SUCCESS);
}

// The session's timeout ends a job that moves nothing for that long; a job
// whose bytes keep coming runs as long as they do.
TEST_F(BuiltinVisaJobs, TheTimeoutCountsFromTheLastByteMoved) {
    // The timeout is 100 ms. run_to_completion repeats 10 ms waits, up to 500, until one returns
    // something other than a timeout.
    ASSERT_EQ(visa.viSetAttribute(vi, VI_ATTR_TMO_VALUE, 100), VI_SUCCESS);
    const auto run_to_completion = [&] {
        Waited w{VI_ERROR_TMO};
        for (int i = 0; i < 500 && w.status == VI_ERROR_TMO; ++i) w = wait_event(visa, vi);
        return w;
    };
    std::vector<uint8_t> buffer(16);
    ViJobId job = 0;
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(visa.viReadAsync(vi, buffer.data(), 16, &job), VI_SUCCESS);
    const Waited silent = run_to_completion();
    // With no bytes at all, the job ends by timeout after at least 100 ms.
    EXPECT_EQ(silent.job_status, VI_ERROR_TMO);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);

    // A byte every 30 ms never leaves a 100 ms gap. The 11 bytes take ten 30 ms gaps, over 200 ms
    // in total, and still succeed with a count of 11.
    instrument->drip = 30ms;
    instrument->replies.push_back("0123456789\n");
    start = std::chrono::steady_clock::now();
    ASSERT_EQ(visa.viReadAsync(vi, buffer.data(), 16, &job), VI_SUCCESS);
    const Waited slow = run_to_completion();
    EXPECT_EQ(slow.job_status, VI_SUCCESS);
    EXPECT_EQ(slow.count, 11u);
    EXPECT_GT(std::chrono::steady_clock::now() - start, 200ms);
}

TEST_F(BuiltinVisaJobs, AttributesAndEventsCheckTheirArguments) {
    // VI_TMO_INFINITE is accepted as a timeout. A termination character of 10 is accepted, while
    // 300 is refused with VI_ERROR_NSUP_ATTR_STATE.
    EXPECT_EQ(visa.viSetAttribute(vi, VI_ATTR_TMO_VALUE, VI_TMO_INFINITE), VI_SUCCESS);
    EXPECT_EQ(visa.viSetAttribute(vi, VI_ATTR_TERMCHAR, 10), VI_SUCCESS);
    EXPECT_EQ(visa.viSetAttribute(vi, VI_ATTR_TERMCHAR, 300), VI_ERROR_NSUP_ATTR_STATE);
    EXPECT_EQ(visa.viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_FALSE), VI_SUCCESS);
    // An unknown attribute gives VI_ERROR_NSUP_ATTR, and an unknown session gives
    // VI_ERROR_INV_OBJECT.
    EXPECT_EQ(visa.viSetAttribute(vi, 0x3FFF0001, 1), VI_ERROR_NSUP_ATTR);
    EXPECT_EQ(visa.viSetAttribute(999, VI_ATTR_TMO_VALUE, 1), VI_ERROR_INV_OBJECT);
    // Mechanism 2 is refused for the completion event.
    EXPECT_EQ(visa.viEnableEvent(vi, VI_EVENT_IO_COMPLETION, 2, VI_NULL), VI_ERROR_INV_MECH);
    EXPECT_EQ(visa.viDisableEvent(vi, VI_EVENT_IO_COMPLETION, VI_QUEUE), VI_SUCCESS);
    // With the event disabled, waiting fails with VI_ERROR_NENABLED.
    EXPECT_EQ(visa.viWaitOnEvent(vi, VI_ALL_ENABLED_EVENTS, 10, nullptr, nullptr), VI_ERROR_NENABLED);
    char desc[kVisaStatusDescSize];
    // desc is sized by kVisaStatusDescSize, and a timeout's description must not be empty.
    EXPECT_EQ(visa.viStatusDesc(rm, VI_ERROR_TMO, desc), VI_SUCCESS);
    EXPECT_STRNE(desc, "");
    // Closing the resource manager closes its sessions.
    EXPECT_EQ(visa.viClose(rm), VI_SUCCESS);
    EXPECT_EQ(visa.viClose(vi), VI_ERROR_INV_OBJECT);
}

TEST(BuiltinVisa, OpenRefusesBadNamesAndAbsentInstruments) {
    test::TempDir dir;
    // Both the sysfs and the device roots point at an empty directory, so no USB instrument can be
    // found.
    BuiltinVisa visa(UsbtmcPaths{dir.path(), dir.path()});
    ViSession rm = 0, vi = 0;
    ASSERT_EQ(visa.viOpenDefaultRM(&rm), VI_SUCCESS);
    // A GPIB name is refused as invalid, and a well-formed USB name with no matching device is not
    // found. An unknown resource manager gives VI_ERROR_INV_OBJECT.
    EXPECT_EQ(visa.viOpen(rm, "GPIB0::6::INSTR", VI_NO_LOCK, 20000, &vi), VI_ERROR_INV_RSRC_NAME);
    EXPECT_EQ(visa.viOpen(rm, "USB0::0x1A2B::0x00C4::ABC::INSTR", VI_NO_LOCK, 20000, &vi), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(visa.viOpen(rm + 100, "TCPIP::127.0.0.1::INSTR", VI_NO_LOCK, 20000, &vi), VI_ERROR_INV_OBJECT);
}

// A sysfs tree as the usbtmc driver lays it out, with a pseudo-terminal in
// place of the device node.
TEST(BuiltinVisa, UsbInstrumentIsFoundThroughSysfsAndTalkedTo) {
    test::TempDir dir;
    int controller = -1, device = -1;
    char node[256] = {};
    // The session opens the pty's device side through the node symlink, and the test talks from
    // the controller side.
    ASSERT_EQ(openpty(&controller, &device, node, nullptr, nullptr), 0);
    termios raw{};
    tcgetattr(device, &raw);
    // Raw mode stops the terminal from echoing or translating bytes, so data arrives as written.
    cfmakeraw(&raw);
    tcsetattr(device, TCSANOW, &raw);
    // The USB device directory holds idVendor, idProduct and serial as text lines. The class
    // entry's device link points at its interface directory 1-1:1.0, one level below.
    const auto usb_device = dir / "devices/1-1";
    std::filesystem::create_directories(usb_device / "1-1:1.0");
    test::write_file(usb_device / "idVendor", {'1', 'a', '2', 'b', '\n'});
    test::write_file(usb_device / "idProduct", {'0', '0', 'c', '4', '\n'});
    test::write_file(usb_device / "serial", {'A', 'B', 'C', '\n'});
    std::filesystem::create_directories(dir / "class/usbtmc3");
    std::filesystem::create_directory_symlink(usb_device / "1-1:1.0", dir / "class/usbtmc3/device");
    std::filesystem::create_directories(dir / "dev");
    // dev/usbtmc3 links to the pty, with a name that matches the class entry usbtmc3.
    std::filesystem::create_symlink(node, dir / "dev/usbtmc3");

    const UsbtmcPaths paths{dir / "class", dir / "dev"};
    // Vendor, product and serial must all match; a changed serial or vendor finds nothing.
    EXPECT_EQ(find_usbtmc_node(paths, 0x1A2B, 0x00C4, "ABC"), dir / "dev/usbtmc3");
    EXPECT_FALSE(find_usbtmc_node(paths, 0x1A2B, 0x00C4, "ABD"));
    EXPECT_FALSE(find_usbtmc_node(paths, 0x1A2C, 0x00C4, "ABC"));

    BuiltinVisa visa(paths);
    ViSession rm = 0, vi = 0;
    ASSERT_EQ(visa.viOpenDefaultRM(&rm), VI_SUCCESS);
    ASSERT_EQ(visa.viOpen(rm, "USB0::0x1A2B::0x00C4::ABC::INSTR", VI_NO_LOCK, 20000, &vi), VI_SUCCESS);
    ASSERT_EQ(visa.viEnableEvent(vi, VI_EVENT_IO_COMPLETION, VI_QUEUE, VI_NULL), VI_SUCCESS);
    const std::string command = "OID\n";
    ViJobId job = 0;
    ASSERT_EQ(visa.viWriteAsync(vi, reinterpret_cast<const uint8_t*>(command.data()), 4, &job), VI_SUCCESS);
    EXPECT_EQ(wait_event(visa, vi).count, 4u);
    char got[8] = {};
    // The 4-byte write arrives at the controller unchanged.
    ASSERT_EQ(::read(controller, got, sizeof got), 4);
    EXPECT_EQ(std::string(got, 4), "OID\n");

    // The reply is written before the read is queued. The waits repeat up to 100 times, 10 ms
    // each, until the read completes.
    ASSERT_EQ(::write(controller, "ID,1\n", 5), 5);
    std::vector<uint8_t> buffer(64);
    ASSERT_EQ(visa.viReadAsync(vi, buffer.data(), 64, &job), VI_SUCCESS);
    Waited w{VI_ERROR_TMO};
    for (int i = 0; i < 100 && w.status == VI_ERROR_TMO; ++i) w = wait_event(visa, vi);
    EXPECT_EQ(w.count, 5u);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 5), "ID,1\n");
    // Closing the resource manager also closes the session.
    visa.viClose(rm);
    ::close(controller);
    ::close(device);
}

TEST(BuiltinVisa, TalksToTheSimulatorOverVxi11) {
    // The VXI-11 client needs an RPC portmapper on loopback; without one the test is skipped.
    if (!test::portmapper_available()) GTEST_SKIP() << "no portmapper (rpcbind) on loopback";
    sim::Vxi11ServerOptions options;
    test::Vxi11Harness harness(options);
    ASSERT_TRUE(harness.started()) << harness.server().error();

    BuiltinVisa visa;
    ViSession rm = 0, vi = 0;
    ASSERT_EQ(visa.viOpenDefaultRM(&rm), VI_SUCCESS);
    ASSERT_EQ(visa.viOpen(rm, "TCPIP::127.0.0.1::INSTR", VI_NO_LOCK, 20000, &vi), VI_SUCCESS);
    ASSERT_EQ(visa.viEnableEvent(vi, VI_EVENT_IO_COMPLETION, VI_QUEUE, VI_NULL), VI_SUCCESS);
    // "OID" is sent without END and "\n" with it, and the server logs the two as one message,
    // "OID".
    ASSERT_EQ(visa.viSetAttribute(vi, VI_ATTR_SEND_END_EN, VI_FALSE), VI_SUCCESS);
    ViJobId job = 0;
    ASSERT_EQ(visa.viWriteAsync(vi, reinterpret_cast<const uint8_t*>("OID"), 3, &job), VI_SUCCESS);
    EXPECT_EQ(wait_event(visa, vi).count, 3u);
    ASSERT_EQ(visa.viSetAttribute(vi, VI_ATTR_SEND_END_EN, VI_TRUE), VI_SUCCESS);
    ASSERT_EQ(visa.viWriteAsync(vi, reinterpret_cast<const uint8_t*>("\n"), 1, &job), VI_SUCCESS);
    EXPECT_EQ(wait_event(visa, vi).count, 1u);
    std::vector<uint8_t> buffer(64);
    ASSERT_EQ(visa.viReadAsync(vi, buffer.data(), 64, &job), VI_SUCCESS);
    // A 1000 ms wait gives the simulator time to answer over loopback.
    const Waited w = wait_event(visa, vi, 1000);
    EXPECT_EQ(w.status, VI_SUCCESS);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + w.count), "KX840,V3.1.4,SIM\n");
    visa.viClose(rm);
    harness.stop();
    EXPECT_EQ(harness.server().messages(), std::vector<std::string>{"OID"});
}

}  // namespace
}  // namespace quelix
