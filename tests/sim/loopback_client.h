// A plain socket client for the simulator tests: what the analyser puts on
// the wire, receive by receive, with time limits so a test never hangs.
#pragma once

#include <arpa/inet.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quelix::test {

class LoopbackClient {
public:
    explicit LoopbackClient(int port, bool udp = false) : udp_(udp) {
        fd_ = socket(AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int buffer = 1 << 20;
        if (fd_ >= 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        connected_ = fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~LoopbackClient() {
        if (fd_ >= 0) close(fd_);
    }
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    bool connected() const { return connected_; }

    // A command as the capture sends it: the text, then its line feed
    // separately.
    void command(const std::string& text) {
        send_bytes(text);
        send_bytes("\n");
    }
    void send_bytes(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

    // One receive (one datagram on UDP); empty when nothing came within
    // timeout_ms; closed() tells a closed connection apart.
    std::string receive(int timeout_ms = 5000) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0) return {};
        ssize_t n = recv(fd_, buffer_.data(), buffer_.size(), 0);
        if (n <= 0) {
            closed_ = true;
            return {};
        }
        return std::string(buffer_.data(), static_cast<std::size_t>(n));
    }

    // Every receive until `count` bytes have come, the peer closed, or
    // nothing arrived for quiet_ms.
    std::vector<std::string> receives_until(std::size_t count, int quiet_ms = 3000) {
        std::vector<std::string> pieces;
        std::size_t total = 0;
        while (total < count) {
            std::string piece = receive(quiet_ms);
            if (piece.empty()) break;
            total += piece.size();
            pieces.push_back(std::move(piece));
        }
        return pieces;
    }

    std::string receive_bytes(std::size_t count, int quiet_ms = 3000) {
        std::string all;
        for (std::string& piece : receives_until(count, quiet_ms)) all += piece;
        return all;
    }

    // A line: receives until a line feed arrives.
    std::string receive_line(int quiet_ms = 3000) {
        std::string all;
        while (all.find('\n') == std::string::npos) {
            std::string piece = receive(quiet_ms);
            if (piece.empty()) break;
            all += piece;
        }
        return all;
    }

    bool closed() const { return closed_; }

    // TCP data segments received so far: tells replies sent in one piece
    // from replies sent byte by byte.
    uint32_t data_segments_in() const {
        tcp_info info{};
        socklen_t length = sizeof info;
        return getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 ? info.tcpi_data_segs_in : 0;
    }

private:
    int fd_ = -1;
    bool udp_ = false;
    bool connected_ = false;
    bool closed_ = false;
    std::vector<char> buffer_ = std::vector<char>(1 << 16);
};

}  // namespace quelix::test
