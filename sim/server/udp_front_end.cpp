#include "server/udp_front_end.h"

#include "server/bound_socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quelix::sim {

namespace {

constexpr std::size_t kMaxDatagram = 65536;
// Pace long replies so the client's receive buffer keeps up.
constexpr std::size_t kPaceBytes = 16384;
constexpr int kPaceMs = 2;

bool send_datagram(int fd, const uint8_t* data, std::size_t size, const sockaddr_in& to, StopSignal& stop) {
    while (true) {
        ssize_t n = sendto(fd, data, size, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (n >= 0) return true;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (!wait_ready(fd, POLLOUT, stop)) return false;
    }
}

}  // namespace

std::unique_ptr<UdpFrontEnd> UdpFrontEnd::open(const std::string& host, int port, std::string& error) {
    // The client binds the same port on the wildcard address (it expects the
    // answers there); with reuse on both sides the two can share one machine
    // when the simulator listens on another loopback address.
    sockaddr_in address{};
    const int fd = open_bound_socket(host, port, SOCK_DGRAM, "", address, error);
    if (fd < 0) return nullptr;
    return std::unique_ptr<UdpFrontEnd>(new UdpFrontEnd(fd, address));
}

UdpFrontEnd::~UdpFrontEnd() { close(fd_); }

void UdpFrontEnd::on_readable(Engine& engine, const Faults& faults, const Session::LineObserver& on_line,
                              StopSignal& stop) {
    std::vector<uint8_t> buffer(kMaxDatagram);
    sockaddr_in from{};
    socklen_t from_length = sizeof from;
    ssize_t n = recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                         &from_length);
    if (n <= 0) return;
    // A client bound to our own address and port sends from it, and our
    // replies to it would come back to us: it cannot be served.
    if (from.sin_addr.s_addr == address_.sin_addr.s_addr && from.sin_port == address_.sin_port) {
        if (!warned_shared_address_) {
            std::fprintf(stderr, "quelix-sim: a UDP client shares %s:%d with the simulator and cannot get replies;"
                         " start the simulator on another address, e.g. --host 127.0.0.2\n",
                         inet_ntoa(address_.sin_addr), port());
            warned_shared_address_ = true;
        }
        return;
    }

    std::string key(reinterpret_cast<const char*>(&from.sin_addr), sizeof from.sin_addr);
    key.append(reinterpret_cast<const char*>(&from.sin_port), sizeof from.sin_port);
    auto it = peers_.find(key);
    if (it == peers_.end()) {
        if (peers_.size() >= kMaxPeers) {
            peers_.erase(std::min_element(peers_.begin(), peers_.end(), [](const auto& a, const auto& b) {
                return a.second.last_used < b.second.last_used;
            }));
        }
        it = peers_.emplace(key, Peer{std::make_unique<Session>(engine, faults, on_line, Framing::datagram), 0}).first;
    }
    it->second.last_used = ++clock_;

    std::size_t since_pause = 0;
    for (const Action& action : it->second.session->receive({buffer.data(), static_cast<std::size_t>(n)})) {
        if (stop.requested()) return;
        if (action.kind == Action::Kind::pause) {
            stop.wait(action.ms);
            continue;
        }
        // There is no connection to close or hold: the reply just ends.
        if (action.kind != Action::Kind::send) return;
        std::size_t offset = 0;
        std::size_t limit = kFirstDatagram;
        while (offset < action.bytes.size()) {
            std::size_t size = std::min(limit, action.bytes.size() - offset);
            if (!send_datagram(fd_, action.bytes.data() + offset, size, from, stop)) return;
            offset += size;
            limit = kDatagram;
            since_pause += size;
            if (since_pause >= kPaceBytes) {
                stop.wait(kPaceMs);
                since_pause = 0;
            }
        }
    }
}

}  // namespace quelix::sim
