// A VXI-11 server on loopback, served from its own thread while the test's
// thread plays the client, and a check that the system portmapper answers.
#pragma once

#include "server/vxi11_server.h"

#include <atomic>
#include <memory>
#include <thread>

namespace quelix::test {

// True when rpcbind answers on loopback; started (as root) when it does not.
bool portmapper_available();

class Vxi11Harness {
public:
    explicit Vxi11Harness(sim::Vxi11ServerOptions options, sim::Vxi11Responder responder = echo_identity());
    ~Vxi11Harness();

    bool started() const { return started_; }
    sim::Vxi11Server& server() { return server_; }
    // Stops serving; the server's records can then be read safely.
    void stop();

    // Answers "OID" with an identity line, everything else with nothing.
    static sim::Vxi11Responder echo_identity();

private:
    sim::Vxi11Server server_;
    bool started_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace quelix::test
