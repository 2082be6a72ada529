// The simulator's VXI-11 front end as clients rely on it: a read waits for
// a slow reply up to the io_timeout it asks for, an abort ends a waiting
// read, and the device lock belongs to one link at a time.
#include "link/vxi11_client.h"
#include "vxi11_harness.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quelix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

sim::Vxi11ServerOptions delayed_by(std::chrono::milliseconds delay) {
    sim::Vxi11ServerOptions options;
    options.register_portmapper = false;
    options.reply_delay = delay;
    return options;
}

int32_t send_line(Vxi11Client& client, const std::string& line) {
    const std::string message = line + "\n";
    return client.write({reinterpret_cast<const uint8_t*>(message.data()), message.size()}, true, 1000).error;
}

// Lock calls on links of other clients, over a connection of its own: the
// lock belongs to the link, not to the connection.
class LockCaller {
public:
    explicit LockCaller(uint16_t core_port) {
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(core_port);
        peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int socket = RPC_ANYSOCK;
        client_ = clnttcp_create(&peer, vxi11::kDeviceCore, vxi11::kVersion, &socket, 0, 0);
    }
    ~LockCaller() {
        if (client_ != nullptr) clnt_destroy(client_);
    }
    LockCaller(const LockCaller&) = delete;
    LockCaller& operator=(const LockCaller&) = delete;

    bool ok() const { return client_ != nullptr; }
    int32_t lock(int32_t lid) {
        vxi11::DeviceLockParms parms{lid, 0, 0};
        return call(vxi11::kDeviceLock, vxi11::xdr_proc(vxi11::xdr_device_lock_parms), &parms);
    }
    int32_t unlock(int32_t lid) { return call(vxi11::kDeviceUnlock, vxi11::xdr_proc(vxi11::xdr_device_link), &lid); }

private:
    int32_t call(u_long procedure, xdrproc_t args_fn, void* args) {
        int32_t error = kVxi11RpcFailed;
        timeval timeout{5, 0};
        if (clnt_call(client_, procedure, args_fn, static_cast<char*>(args), vxi11::xdr_proc(vxi11::xdr_device_error),
                      reinterpret_cast<char*>(&error), timeout) != RPC_SUCCESS) {
            return kVxi11RpcFailed;
        }
        return error;
    }

    CLIENT* client_ = nullptr;
};

// A client linked to a server whose replies come `delay` after their
// message, with "OID" sent.
class Vxi11ServerReads : public ::testing::Test {
protected:
    void ask(std::chrono::milliseconds delay) {
        harness_.emplace(delayed_by(delay));
        ASSERT_TRUE(harness_->started()) << harness_->server().error();
        ASSERT_EQ(client.open("127.0.0.1", "inst0", 5s, harness_->server().core_port()), vxi11::kNoError);
        ASSERT_EQ(send_line(client, "OID"), vxi11::kNoError);
    }

    std::optional<test::Vxi11Harness> harness_;
    Vxi11Client client;  // closed before the server stops
    std::vector<uint8_t> buffer = std::vector<uint8_t>(64);
};

TEST_F(Vxi11ServerReads, WaitForASlowReplyUpToTheirIoTimeout) {
    ASSERT_NO_FATAL_FAILURE(ask(1500ms));
    const Clock::time_point start = Clock::now();
    // A short timeout ends when it is over, not when the reply comes.
    const Vxi11ReadResult early = client.read(buffer.data(), 64, 200);
    EXPECT_EQ(early.error, vxi11::kIoTimeout);
    EXPECT_GE(Clock::now() - start, 200ms);
    EXPECT_LT(Clock::now() - start, 1200ms);
    // A long one gets the reply, beyond any fixed cap of the server's.
    const Vxi11ReadResult late = client.read(buffer.data(), 64, 10000);
    EXPECT_EQ(late.error, vxi11::kNoError);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + late.count), "KX840,V3.1.4,SIM\n");
    EXPECT_GE(Clock::now() - start, 1400ms);
    EXPECT_LT(Clock::now() - start, 5s);
}

TEST_F(Vxi11ServerReads, AnAbortEndsAWaitingRead) {
    ASSERT_NO_FATAL_FAILURE(ask(30s));
    std::thread aborter([this] {
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(client.abort(), vxi11::kNoError);
    });
    const Clock::time_point start = Clock::now();
    const Vxi11ReadResult r = client.read(buffer.data(), 64, 20000);
    aborter.join();
    EXPECT_EQ(r.error, vxi11::kAbort);
    EXPECT_EQ(r.count, 0u);
    EXPECT_LT(Clock::now() - start, 5s);
    // The link goes on: nothing of the abandoned reply is left.
    EXPECT_EQ(client.read(buffer.data(), 64, 10).error, vxi11::kIoTimeout);
}

TEST(Vxi11Server, TheLockBelongsToOneLinkAtATime) {
    test::Vxi11Harness harness(delayed_by(0ms));
    ASSERT_TRUE(harness.started()) << harness.server().error();
    const uint16_t port = harness.server().core_port();
    Vxi11Client a, b;
    ASSERT_EQ(a.open("127.0.0.1", "inst0", 5s, port), vxi11::kNoError);
    ASSERT_EQ(b.open("127.0.0.1", "inst0", 5s, port), vxi11::kNoError);
    LockCaller locks(port);
    ASSERT_TRUE(locks.ok());
    std::vector<uint8_t> buffer(64);

    EXPECT_EQ(locks.unlock(a.link_id()), vxi11::kNoLockHeld);
    EXPECT_EQ(locks.lock(a.link_id()), vxi11::kNoError);
    EXPECT_EQ(locks.lock(a.link_id()), vxi11::kNoError) << "the holder may ask again";
    // The other link can neither take the lock nor use the device.
    EXPECT_EQ(locks.lock(b.link_id()), vxi11::kLockedByAnother);
    EXPECT_EQ(locks.unlock(b.link_id()), vxi11::kNoLockHeld);
    EXPECT_EQ(send_line(b, "OID"), vxi11::kLockedByAnother);
    EXPECT_EQ(b.read(buffer.data(), 64, 100).error, vxi11::kLockedByAnother);
    // The holder can.
    ASSERT_EQ(send_line(a, "OID"), vxi11::kNoError);
    EXPECT_EQ(a.read(buffer.data(), 64, 1000).error, vxi11::kNoError);

    EXPECT_EQ(locks.unlock(a.link_id()), vxi11::kNoError);
    EXPECT_EQ(locks.unlock(a.link_id()), vxi11::kNoLockHeld);
    EXPECT_EQ(locks.lock(b.link_id()), vxi11::kNoError);
    EXPECT_EQ(locks.lock(a.link_id()), vxi11::kLockedByAnother);
    // Destroying the link gives its lock up.
    const int32_t b_link = b.link_id();
    b.close();
    EXPECT_EQ(locks.lock(b_link), vxi11::kInvalidLink);
    EXPECT_EQ(locks.lock(a.link_id()), vxi11::kNoError);
}

}  // namespace
}  // namespace quelix
