// Scripted analysers on loopback for the link tests: a TCP peer that greets
// and then plays exact byte sequences (with controlled receive boundaries),
// and a UDP peer. Each runs on its own thread; the link under test runs on
// the test's thread as it does in the program.
#pragma once

#include "support/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <linux/sockios.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quelix::test {

inline const std::string kTestGreeting = "100 Connection accepted\r\n";

struct ServerStep {
    enum class Kind { kSend, kDrain, kReadLine, kClose, kReset, kStream, kPause };
    Kind kind;
    std::string bytes;
    int pause_ms = 0;
};

inline ServerStep send_bytes(std::string bytes) { return {ServerStep::Kind::kSend, std::move(bytes)}; }
// Waits until the client has received everything sent so far, so the next
// send arrives in a receive of its own.
inline ServerStep drain() { return {ServerStep::Kind::kDrain, {}}; }
inline ServerStep read_line() { return {ServerStep::Kind::kReadLine, {}}; }
inline ServerStep pause_for(int ms) { return {ServerStep::Kind::kPause, {}, ms}; }
inline ServerStep close_connection() { return {ServerStep::Kind::kClose, {}}; }
// Closes with a reset (RST) instead of the orderly end.
inline ServerStep reset_connection() { return {ServerStep::Kind::kReset, {}}; }
// Sends `bytes` again and again, pausing `pause_ms` between sends (0: as
// fast as the client takes them), until the test ends.
inline ServerStep stream_forever(std::string bytes, int pause_ms) {
    return {ServerStep::Kind::kStream, std::move(bytes), pause_ms};
}

// Pieces sent one after the other, each landing in its own receive.
inline std::vector<ServerStep> pieces(const std::vector<std::string>& parts) {
    std::vector<ServerStep> steps;
    for (const std::string& part : parts) {
        steps.push_back(send_bytes(part));
        steps.push_back(drain());
    }
    return steps;
}

class LoopbackServer {
public:
    explicit LoopbackServer(std::vector<ServerStep> steps,
                            std::optional<std::string> greeting = kTestGreeting)
        : steps_(std::move(steps)), greeting_(std::move(greeting)) {
        const LoopbackListener listener = listen_on_loopback(1);
        listen_fd_ = listener.fd;
        port_ = listener.port;
        thread_ = std::thread([this] { run(); });
    }

    ~LoopbackServer() {
        stop_ = true;
        thread_.join();
        ::close(listen_fd_);
    }

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    uint16_t port() const { return port_; }

    // The client's socket, which drain() watches.
    void watch_client(int fd) { client_fd_ = fd; }

    // Lines the client has sent so far, without waiting for the script.
    std::vector<std::string> heard() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    // Lines the client sent (without their line feeds), once the script ran.
    std::vector<std::string> lines() {
        std::unique_lock lock(mutex_);
        done_.wait_for(lock, std::chrono::seconds(10), [this] { return script_done_; });
        return lines_;
    }

private:
    bool stopping() const { return stop_.load(); }

    void run() {
        int fd = -1;
        while (fd < 0 && !stopping()) {
            pollfd entry{listen_fd_, POLLIN, 0};
            if (::poll(&entry, 1, 10) > 0) fd = ::accept(listen_fd_, nullptr, nullptr);
        }
        if (fd >= 0) {
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            if (greeting_) {
                // The greeting gets a receive of its own, as from the analyser.
                send_all(fd, *greeting_);
                wait_drained(fd);
            }
            for (const ServerStep& step : steps_) {
                if (stopping() || !play(fd, step)) break;
            }
        }
        {
            std::lock_guard lock(mutex_);
            script_done_ = true;
        }
        done_.notify_all();
        while (!stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (fd >= 0) ::close(fd);
    }

    bool play(int& fd, const ServerStep& step) {
        switch (step.kind) {
        case ServerStep::Kind::kSend:
            send_all(fd, step.bytes);
            return true;
        case ServerStep::Kind::kDrain:
            wait_drained(fd);
            return true;
        case ServerStep::Kind::kReadLine:
            return receive_line(fd);
        case ServerStep::Kind::kPause:
            for (int waited = 0; waited < step.pause_ms && !stopping(); waited += 5) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return true;
        case ServerStep::Kind::kClose:
        case ServerStep::Kind::kReset:
            if (step.kind == ServerStep::Kind::kReset) {
                const linger abrupt{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
            }
            ::close(fd);
            fd = -1;
            return false;
        case ServerStep::Kind::kStream:
            while (!stopping()) {
                pollfd entry{fd, POLLOUT, 0};
                if (::poll(&entry, 1, 10) <= 0) continue;
                if (::send(fd, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
                    errno != EAGAIN) {
                    return false;
                }
                if (step.pause_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(step.pause_ms));
            }
            return false;
        }
        return false;
    }

    static void send_all(int fd, const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    // Everything sent has been acknowledged (so it sits in the client's
    // queue) and the client's queue is empty again.
    void wait_drained(int fd) {
        while (!stopping()) {
            int unacked = 0;
            int queued = 0;
            const int client = client_fd_.load();
            if (client >= 0 && ::ioctl(fd, SIOCOUTQ, &unacked) == 0 && unacked == 0 &&
                ::ioctl(client, FIONREAD, &queued) == 0 && queued == 0) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    bool receive_line(int fd) {
        std::string line;
        while (!stopping()) {
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 10) <= 0) continue;
            char byte = 0;
            if (::recv(fd, &byte, 1, 0) != 1) return false;
            if (byte == '\n') {
                std::lock_guard lock(mutex_);
                lines_.push_back(line);
                return true;
            }
            line.push_back(byte);
        }
        return false;
    }

    std::vector<ServerStep> steps_;
    std::optional<std::string> greeting_;
    int listen_fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<int> client_fd_{-1};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable done_;
    bool script_done_ = false;
    std::vector<std::string> lines_;
    std::thread thread_;
};

// A UDP analyser on 127.0.0.2 sharing the client's port number, as the
// socket link expects: it answers each datagram ending in a line feed with
// the next scripted reply, and records what it received.
class UdpPeer {
public:
    explicit UdpPeer(std::vector<std::string> replies) : replies_(std::move(replies)) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = ::inet_addr("127.0.0.2");
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }

    ~UdpPeer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }

    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    uint16_t port() const { return port_; }

    std::vector<std::string> datagrams() {
        std::lock_guard lock(mutex_);
        return datagrams_;
    }

private:
    void run() {
        std::size_t next_reply = 0;
        while (!stop_) {
            pollfd entry{fd_, POLLIN, 0};
            if (::poll(&entry, 1, 10) <= 0) continue;
            char buffer[2048];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n =
                ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (n < 0) continue;
            const std::string datagram(buffer, static_cast<std::size_t>(n));
            {
                std::lock_guard lock(mutex_);
                datagrams_.push_back(datagram);
            }
            if (datagram == "\n" && next_reply < replies_.size()) {
                const std::string& reply = replies_[next_reply++];
                ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
            }
        }
    }

    std::vector<std::string> replies_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> datagrams_;
    std::thread thread_;
};

}  // namespace quelix::test
