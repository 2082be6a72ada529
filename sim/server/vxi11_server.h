// The simulator's VXI-11 front end: core and abort channels on loopback,
// the core channel registered with the system portmapper. Messages end at
// the END flag; each one goes to the responder, whose reply is read back
// with END on its last byte. A device_read waits for its reply up to the
// io_timeout it asks for while the server goes on serving; device_abort
// ends it. device_lock and device_unlock keep the device's one lock per
// link.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quelix::sim {

// The answer to one complete message; empty when the device stays silent.
using Vxi11Responder = std::function<std::vector<uint8_t>(std::string_view message)>;

struct Vxi11ServerOptions {
    std::string bind_address = "127.0.0.1";
    uint16_t core_port = 0;  // 0: any free port
    bool register_portmapper = true;
    uint32_t max_recv_size = 64 * 1024;
    // Replies become readable this long after their message (fault injection).
    std::chrono::milliseconds reply_delay{0};
};

class Vxi11Server {
public:
    Vxi11Server(Vxi11ServerOptions options, Vxi11Responder responder);
    ~Vxi11Server();
    Vxi11Server(const Vxi11Server&) = delete;
    Vxi11Server& operator=(const Vxi11Server&) = delete;

    // Binds both channels and registers the core channel; false with a
    // reason in error() when that fails.
    bool start();
    // Serves requests for up to `wait`.
    void serve_once(std::chrono::milliseconds wait);
    // Serves until `stop` returns true (checked at least every 100 ms).
    void run(const std::function<bool()>& stop);
    // For a poll loop of the caller's: the descriptors to watch are appended
    // to `fds`; after the poll, the same entries go back to handle_poll.
    void add_poll_fds(std::vector<pollfd>& fds) const;
    void handle_poll(pollfd* fds, std::size_t count);
    // How long the caller's poll may wait before a waiting device_read is
    // due (its reply ready or its io_timeout over); -1 when none waits.
    // handle_poll answers the due ones, with or without events.
    int poll_timeout_ms() const;

    uint16_t core_port() const { return core_port_; }
    uint16_t abort_port() const { return abort_port_; }
    const std::string& error() const { return error_; }
    // Every message received, for tests.
    const std::vector<std::string>& messages() const { return messages_; }
    int aborts() const { return aborts_; }

    struct Impl;

private:
    Vxi11ServerOptions options_;
    Vxi11Responder responder_;
    uint16_t core_port_ = 0;
    uint16_t abort_port_ = 0;
    bool registered_ = false;
    std::string error_;
    std::vector<std::string> messages_;
    int aborts_ = 0;
    std::unique_ptr<Impl> impl_;

    friend struct Impl;
};

}  // namespace quelix::sim
