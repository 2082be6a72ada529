/*
 * Connects the GPIB adapter emulation to a TCP client or a pseudo-terminal. Each front end reads
 * whatever bytes arrive, hands them to its own AdapterEmulation, and carries out the returned
 * sends and pauses in order. The TCP end holds one connection at a time; while none is open its
 * poll descriptor is the listener, so the next readable event is an accept, after which the
 * emulation's connected actions run. TCP bytes go out through send_all and terminal bytes through
 * write_all. A failed TCP send drops the connection, while a failed terminal write only ends the
 * current batch of actions.
 */
#include "server/adapter_front_end.h"

#include "server/bound_socket.h"
#include "server/tcp_front_end.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace quelix::sim {

namespace {

// Larger inputs simply arrive over several reads.
constexpr std::size_t kReceiveChunk = 4096;

// Writes every byte to the terminal, waiting while it is full; false when
// it failed or a stop was requested.
bool write_all(int fd, const uint8_t* data, std::size_t size, StopSignal& stop) {
    // Partial writes advance the pointer. EAGAIN comes from the non-blocking master and waits for
    // room, and a write returning 0 counts as failure.
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!wait_ready(fd, POLLOUT, stop)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Sends and pauses; false when the client is gone.
template <typename Send>
bool carry_out_on(const std::vector<Action>& actions, StopSignal& stop, Send send) {
    for (const Action& action : actions) {
        // A stop skips the remaining actions but reports success, so it never closes the
        // connection.
        if (stop.requested()) return true;
        if (action.kind == Action::Kind::pause) stop.wait(action.ms);
        else if (action.kind == Action::Kind::send && !send(action.bytes)) return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<AdapterTcpFrontEnd> AdapterTcpFrontEnd::open(const std::string& host, int port,
                                                             AdapterEmulation adapter, std::string& error) {
    sockaddr_in address{};
    const int fd = open_bound_socket(host, port, SOCK_STREAM, " for the GPIB adapter", address, error);
    if (fd < 0) return nullptr;
    return std::unique_ptr<AdapterTcpFrontEnd>(
        new AdapterTcpFrontEnd(fd, ntohs(address.sin_port), std::move(adapter)));
}

AdapterTcpFrontEnd::~AdapterTcpFrontEnd() {
    close_connection();
    close(listener_);
}

void AdapterTcpFrontEnd::on_readable(StopSignal& stop) {
    if (connection_ < 0) {
        // A failed accept is ignored; the listener stays polled for the next attempt.
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        const int on = 1;
        // Disables Nagle's delay so short replies go out at once.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        connection_ = fd;
        carry_out(adapter_.connected(), stop);
        return;
    }
    uint8_t buffer[kReceiveChunk];
    const ssize_t n = recv(connection_, buffer, sizeof buffer, MSG_DONTWAIT);
    // Transient errors keep the connection. A peer close (0) or any other error drops it, while
    // the emulation keeps its state for the next client.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) {
        close_connection();
        return;
    }
    carry_out(adapter_.receive({buffer, static_cast<std::size_t>(n)}), stop);
}

void AdapterTcpFrontEnd::carry_out(const std::vector<Action>& actions, StopSignal& stop) {
    const int fd = connection_;
    const bool sent = carry_out_on(actions, stop, [fd, &stop](const std::vector<uint8_t>& bytes) {
        return send_all(fd, bytes.data(), bytes.size(), stop);
    });
    // Only a send failure closes the connection; a stop does not.
    if (!sent) close_connection();
}

void AdapterTcpFrontEnd::close_connection() {
    // Resetting to -1 sends poll_fd back to the listener, and a second call does nothing.
    if (connection_ >= 0) close(connection_);
    connection_ = -1;
}

std::unique_ptr<AdapterPtyFrontEnd> AdapterPtyFrontEnd::open(AdapterEmulation adapter, StopSignal& stop,
                                                             std::string& error) {
    // O_NOCTTY keeps the new terminal from becoming this process's controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname(master) == nullptr) {
        error = "cannot create a pseudo-terminal for the GPIB adapter";
        if (master >= 0) close(master);
        return nullptr;
    }
    const std::string path = ptsname(master);
    // The slave is opened here and kept in slave_ until destruction.
    const int slave = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode{};
    if (slave < 0 || tcgetattr(slave, &mode) != 0) {
        error = "cannot open the pseudo-terminal " + path;
        if (slave >= 0) close(slave);
        close(master);
        return nullptr;
    }
    // Raw from the start: an echo would hand our own replies back to us.
    cfmakeraw(&mode);
    // Applied before any client can open the device.
    tcsetattr(slave, TCSANOW, &mode);
    // The master is non-blocking so that reads return at once and write_all waits through
    // wait_ready.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    std::unique_ptr<AdapterPtyFrontEnd> end(new AdapterPtyFrontEnd(master, slave, path, std::move(adapter)));
    // Runs once, when the terminal is created; later clients do not trigger it again.
    end->carry_out(end->adapter_.connected(), stop);
    return end;
}

AdapterPtyFrontEnd::~AdapterPtyFrontEnd() {
    close(slave_);
    close(master_);
}

void AdapterPtyFrontEnd::on_readable(StopSignal& stop) {
    uint8_t buffer[kReceiveChunk];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    // Errors and end-of-file are ignored here; the terminal stays open.
    if (n <= 0) return;
    carry_out(adapter_.receive({buffer, static_cast<std::size_t>(n)}), stop);
}

void AdapterPtyFrontEnd::carry_out(const std::vector<Action>& actions, StopSignal& stop) {
    const int fd = master_;
    // The result is ignored: a failed write ends only this batch.
    carry_out_on(actions, stop, [fd, &stop](const std::vector<uint8_t>& bytes) {
        return write_all(fd, bytes.data(), bytes.size(), stop);
    });
}

}  // namespace quelix::sim
