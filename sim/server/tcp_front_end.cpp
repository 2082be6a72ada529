/*
 * Serves the analyser protocol over TCP, one client at a time. The caller polls poll_fd() and
 * calls on_readable. That either accepts a client and plays its new Session's greeting, or feeds
 * received bytes to the Session and carries out the returned actions: sends, pauses, closes and
 * stalls. Sends and pauses watch the StopSignal, so a stop request cuts a reply short. Closing a
 * connection also discards its Session, and the listener is polled again.
 */
#include "server/tcp_front_end.h"

#include "server/bound_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quelix::sim {

namespace {

// Waiting for the send queue is capped at 20000 µs (20 ms), checked every 50 µs, which is at most
// 400 checks.
constexpr std::size_t kReceiveChunk = 4096;
constexpr int kSentWaitLimitUs = 20000;
constexpr int kSentPollUs = 50;

// The kernel may merge small sends that queue behind one another; waiting
// until the last one has left keeps every send its own segment.
void wait_until_sent(int fd) {
    for (int waited = 0; waited < kSentWaitLimitUs; waited += kSentPollUs) {
        int unsent = 0;
        // SIOCOUTQNSD gives the bytes queued but not yet sent. An ioctl failure ends the wait
        // instead of spinning until the cap.
        if (ioctl(fd, SIOCOUTQNSD, &unsent) != 0 || unsent == 0) return;
        usleep(kSentPollUs);
    }
}

}  // namespace

bool send_all(int fd, const uint8_t* data, std::size_t size, StopSignal& stop) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a vanished peer into an error rather than SIGPIPE. MSG_DONTWAIT lets
        // a full buffer fall through to wait_ready, which also watches for a stop.
        ssize_t n = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait_ready(fd, POLLOUT, stop)) return false;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A zero-byte send or any other error counts as the peer being gone.
            return false;
        }
    }
    return true;
}

std::unique_ptr<TcpFrontEnd> TcpFrontEnd::open(const std::string& host, int port, std::string& error) {
    sockaddr_in address{};
    const int fd = open_bound_socket(host, port, SOCK_STREAM, "", address, error);
    if (fd < 0) return nullptr;
    // The port is read back from the address open_bound_socket fills in, so a request for port 0
    // reports the port actually used.
    return std::unique_ptr<TcpFrontEnd>(new TcpFrontEnd(fd, ntohs(address.sin_port)));
}

TcpFrontEnd::~TcpFrontEnd() {
    close_connection();
    close(listener_);
}

void TcpFrontEnd::on_readable(Engine& engine, const Faults& faults, const Session::LineObserver& on_line,
                              StopSignal& stop) {
    if (connection_ < 0) {
        accept_client(engine, faults, on_line, stop);
        return;
    }
    uint8_t buffer[kReceiveChunk];
    // Non-blocking, so a wakeup with nothing to read returns without closing the connection.
    ssize_t n = recv(connection_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    // Zero bytes means the client closed; any other error also drops the connection and its
    // Session.
    if (n <= 0) {
        close_connection();
        return;
    }
    // A stalled analyser still takes the client's bytes, it just never answers.
    if (!stalled_) carry_out(session_->receive({buffer, static_cast<std::size_t>(n)}), stop);
}

void TcpFrontEnd::accept_client(Engine& engine, const Faults& faults, const Session::LineObserver& on_line,
                                StopSignal& stop) {
    // A failed accept is ignored, and the listener stays polled for the next attempt.
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    // Every send leaves at once, so faults that split replies reach the
    // client as separate pieces.
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    connection_ = fd;
    // Reset for each connection so a stall left by the previous client does not silence the new
    // one.
    stalled_ = false;
    // A fresh Session per client means no protocol state carries over between connections.
    session_ = std::make_unique<Session>(engine, faults, on_line);
    carry_out(session_->greeting(), stop);
}

void TcpFrontEnd::carry_out(const std::vector<Action>& actions, StopSignal& stop) {
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const Action& action = actions[i];
        // Rechecked before every action because an earlier action may have closed or stalled the
        // connection, or a stop may have come. The rest of the list is then dropped.
        if (connection_ < 0 || stalled_ || stop.requested()) return;
        switch (action.kind) {
        case Action::Kind::send:
            if (!send_all(connection_, action.bytes.data(), action.bytes.size(), stop)) {
                close_connection();
            } else if (i + 1 < actions.size() && actions[i + 1].kind == Action::Kind::send) {
                wait_until_sent(connection_);
            }
            break;
        case Action::Kind::pause:
            // The pause ends early on a stop request, and the check at the top of the loop then
            // ends the reply.
            stop.wait(action.ms);
            break;
        case Action::Kind::close:
            close_connection();
            break;
        case Action::Kind::stall:
            stalled_ = true;
            break;
        }
    }
}

// Can be called repeatedly: with no connection it only clears already empty state. The destructor
// relies on this.
void TcpFrontEnd::close_connection() {
    if (connection_ >= 0) close(connection_);
    connection_ = -1;
    session_.reset();
}

}  // namespace quelix::sim
