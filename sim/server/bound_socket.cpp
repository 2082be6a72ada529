/*
 * Creates an IPv4 socket, enables SO_REUSEADDR, binds it and, for stream sockets, listens with a
 * backlog of 4. Any failure is reported through `error` and the socket is closed. On success
 * getsockname fills `address` back in, which is how a request for port 0 learns the port chosen.
 */
#include "server/bound_socket.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quelix::sim {

int open_bound_socket(const std::string& host, int port, int type, std::string_view purpose, sockaddr_in& address,
                      std::string& error) {
    address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // Only dotted IPv4 text is accepted, no host names.
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        error = "not an IPv4 address: " + host;
        return -1;
    }
    const bool stream = type == SOCK_STREAM;
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || (stream && listen(fd, 4) != 0)) {
        // The error names the requested port, not a chosen one, since no bind succeeded.
        error = (stream ? "cannot listen on TCP " : "cannot bind UDP ") + host + ":" + std::to_string(port);
        error += purpose;
        if (fd >= 0) close(fd);
        return -1;
    }
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return fd;
}

}  // namespace quelix::sim
