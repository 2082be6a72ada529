// The simulator's engine behind a loopback TCP port inside the test, for
// analysers quelix-sim cannot be told to be (raw traces, reference delays,
// a four-channel display). Connections are served one after the other, as
// the analyser does; every received command line is recorded.
#pragma once

#include "engine/engine.h"
#include "engine/session.h"
#include "support/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quelix::test {

// Runs on its own thread from construction to destruction; lines() may be called from the test
// thread at any time.
class EngineServer {
public:
    explicit EngineServer(const sim::Model& model) : engine_(model) {
        const LoopbackListener listener = listen_on_loopback(4);
        listen_fd_ = listener.fd;
        port_ = listener.port;
        // Started last, after listen_fd_ and port_ are set, because run() reads them.
        thread_ = std::thread([this] { run(); });
    }
    ~EngineServer() {
        // run() and serve() poll in 10 ms slices and recheck stop_, so join returns soon after,
        // unless a pause action is sleeping.
        stop_ = true;
        thread_.join();
        ::close(listen_fd_);
    }
    EngineServer(const EngineServer&) = delete;
    EngineServer& operator=(const EngineServer&) = delete;

    uint16_t port() const { return port_; }
    std::vector<std::string> lines() {
        // Copied under the lock because the server thread appends while the test reads.
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    void run() {
        while (!stop_) {
            pollfd entry{listen_fd_, POLLIN, 0};
            // A 10 ms timeout so stop_ is rechecked even when no client connects.
            if (::poll(&entry, 1, 10) <= 0) continue;
            const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            // Turns off Nagle's algorithm so each reply goes out at once.
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            // The connection is served to its end before the next accept, so clients are handled
            // one at a time.
            serve(fd);
            ::close(fd);
        }
    }

    void serve(int fd) {
        // A fresh session per connection with no faults; its callback logs each command line it
        // receives.
        sim::Session session(engine_, sim::Faults{}, [this](std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
        });
        // The greeting is sent before any command is read.
        if (!carry_out(fd, session.greeting())) return;
        uint8_t buffer[4096];
        while (!stop_) {
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 10) <= 0) continue;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            // Zero means the client closed and negative an error; both end this connection.
            if (n <= 0) return;
            if (!carry_out(fd, session.receive({buffer, static_cast<std::size_t>(n)}))) return;
        }
    }

    // Returns false for any action other than pause or send, or when a send fails; serve then
    // returns and run closes the socket.
    bool carry_out(int fd, const std::vector<sim::Action>& actions) {
        for (const sim::Action& action : actions) {
            if (action.kind == sim::Action::Kind::pause) {
                std::this_thread::sleep_for(std::chrono::milliseconds(action.ms));
            } else if (action.kind != sim::Action::Kind::send) {
                return false;
            } else {
                // Loops over partial sends; MSG_NOSIGNAL turns a closed peer into an error return
                // instead of SIGPIPE.
                for (std::size_t sent = 0; sent < action.bytes.size();) {
                    const ssize_t n = ::send(fd, action.bytes.data() + sent, action.bytes.size() - sent, MSG_NOSIGNAL);
                    if (n <= 0) return false;
                    sent += static_cast<std::size_t>(n);
                }
            }
        }
        return true;
    }

    sim::Engine engine_;
    int listen_fd_ = -1;
    uint16_t port_ = 0;
    // Atomic because the destructor writes it while the server thread reads it.
    std::atomic<bool> stop_{false};
    // Guards lines_ between the server thread and lines().
    std::mutex mutex_;
    std::vector<std::string> lines_;
    std::thread thread_;
};

}  // namespace quelix::test
