/*
 * Runs a VXI-11 server on loopback for tests and checks that a portmapper answers on port 111,
 * starting rpcbind when it does not and the process is root with rpcbind installed. The harness
 * constructor starts the server and, only if that succeeds, runs its loop on a separate thread
 * until the stop flag is set. stop, which the destructor also calls, sets that flag and joins the
 * thread, after which the server's records can be read from the test's thread.
 */
#include "vxi11_harness.h"

#include "support/run_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace quelix::test {

namespace {

// A plain TCP connect to the portmapper's well-known port 111 on loopback; any failure to connect
// counts as no portmapper.
bool portmapper_answers() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(111);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

bool portmapper_available() {
    if (portmapper_answers()) return true;
    // Only root can start rpcbind, so other users get false without trying.
    if (::geteuid() != 0 || !std::filesystem::exists("/usr/sbin/rpcbind")) return false;
    std::error_code ignored;
    std::filesystem::create_directories("/run/rpcbind", ignored);
    // Without -f rpcbind detaches, so it outlives this test as CI expects.
    run_process("/usr/sbin/rpcbind", {"-w"}, 10000);
    // Polls up to 50 times, 100 ms apart, so rpcbind gets about 5 s to start answering.
    for (int i = 0; i < 50 && !portmapper_answers(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return portmapper_answers();
}

Vxi11Harness::Vxi11Harness(sim::Vxi11ServerOptions options, sim::Vxi11Responder responder)
    : server_(std::move(options), std::move(responder)) {
    started_ = server_.start();
    if (started_) {
        // The loop re-reads stop_ through this predicate, so setting the flag from the test's
        // thread ends it.
        thread_ = std::thread([this] { server_.run([this] { return stop_.load(); }); });
    }
}

Vxi11Harness::~Vxi11Harness() { stop(); }

// A second call finds the thread no longer joinable, so calling stop and then the destructor is
// harmless.
void Vxi11Harness::stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

sim::Vxi11Responder Vxi11Harness::echo_identity() {
    return [](std::string_view message) {
        // Any message other than "OID" gets an empty reply.
        const std::string reply = message == "OID" ? "KX840,V3.1.4,SIM\n" : "";
        return std::vector<uint8_t>(reply.begin(), reply.end());
    };
}

}  // namespace quelix::test
