// The simulator's listening sockets: an IPv4 address and port, bound with
// address reuse (a restarted simulator and a client on the same port can
// share one machine).
#pragma once

#include <netinet/in.h>

#include <string>
#include <string_view>

namespace quelix::sim {

// A socket of `type` (SOCK_STREAM, then listening, or SOCK_DGRAM) bound to
// host:port; `address` receives where it is bound (the port chosen for 0).
// -1 after `error`: "not an IPv4 address: HOST", or "cannot listen on TCP
// HOST:PORT" / "cannot bind UDP HOST:PORT" followed by `purpose`.
int open_bound_socket(const std::string& host, int port, int type, std::string_view purpose, sockaddr_in& address,
                      std::string& error);

}  // namespace quelix::sim
