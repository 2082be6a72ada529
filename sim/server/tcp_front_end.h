// The analyser's raw TCP port: one connection at a time, each greeted and
// then served by its own Session until the client closes it.
#pragma once

#include "engine/session.h"
#include "server/stop_signal.h"

#include <memory>
#include <optional>
#include <string>

namespace quelix::sim {

class TcpFrontEnd {
public:
    // Listens on host:port (0 picks a free port); nothing on failure.
    static std::unique_ptr<TcpFrontEnd> open(const std::string& host, int port, std::string& error);
    ~TcpFrontEnd();
    TcpFrontEnd(const TcpFrontEnd&) = delete;
    TcpFrontEnd& operator=(const TcpFrontEnd&) = delete;

    int port() const { return port_; }
    // The descriptor to poll: the connection while one is open, else the
    // listening socket.
    int poll_fd() const { return connection_ >= 0 ? connection_ : listener_; }
    // Called when poll_fd() is readable: accepts and greets a client, or
    // reads from the client and carries out the session's actions.
    void on_readable(Engine& engine, const Faults& faults, const Session::LineObserver& on_line, StopSignal& stop);

private:
    TcpFrontEnd(int listener, int port) : listener_(listener), port_(port) {}
    void accept_client(Engine& engine, const Faults& faults, const Session::LineObserver& on_line, StopSignal& stop);
    void carry_out(const std::vector<Action>& actions, StopSignal& stop);
    void close_connection();

    int listener_;
    int port_;
    int connection_ = -1;
    bool stalled_ = false;
    std::unique_ptr<Session> session_;
};

// Sends all bytes, waiting while the socket is full; false when the peer
// is gone or a stop was requested.
bool send_all(int fd, const uint8_t* data, std::size_t size, StopSignal& stop);

}  // namespace quelix::sim
