// The analyser's UDP port: datagrams from any sender, each sender with a
// Session of its own, replies sent back to the sender.
#pragma once

#include "engine/session.h"
#include "server/stop_signal.h"

#include <map>
#include <netinet/in.h>
#include <memory>
#include <string>

namespace quelix::sim {

// A reply goes out in datagrams: the first of each send at most 512 bytes
// (what a block reader takes while it looks for the "#"), then up to 8192.
inline constexpr std::size_t kFirstDatagram = 512;
inline constexpr std::size_t kDatagram = 8192;
// Senders remembered at once; the oldest is forgotten first.
inline constexpr std::size_t kMaxPeers = 16;

class UdpFrontEnd {
public:
    static std::unique_ptr<UdpFrontEnd> open(const std::string& host, int port, std::string& error);
    ~UdpFrontEnd();
    UdpFrontEnd(const UdpFrontEnd&) = delete;
    UdpFrontEnd& operator=(const UdpFrontEnd&) = delete;

    int port() const { return ntohs(address_.sin_port); }
    int poll_fd() const { return fd_; }
    void on_readable(Engine& engine, const Faults& faults, const Session::LineObserver& on_line, StopSignal& stop);

private:
    UdpFrontEnd(int fd, const sockaddr_in& address) : fd_(fd), address_(address) {}

    struct Peer {
        std::unique_ptr<Session> session;
        uint64_t last_used = 0;
    };

    int fd_;
    sockaddr_in address_;  // as bound
    bool warned_shared_address_ = false;
    uint64_t clock_ = 0;
    std::map<std::string, Peer> peers_;  // keyed by the sender's address bytes
};

}  // namespace quelix::sim
