/*
 * Implements a VXI-11 client over Sun RPC on TCP. open resolves the host, finds the core channel's
 * port through the portmapper unless one is given, connects an RPC client with a bounded connect,
 * and creates a link; the link id, abort port and receive limit it stores drive later write, read
 * and abort calls. Every device call goes through call, which turns any RPC failure into
 * kVxi11RpcFailed and otherwise leaves the VXI-11 error code to the caller. abort connects its own
 * channel on first use, and close, also run by the destructor, destroys the link and both clients.
 */
#include "link/vxi11_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <rpc/pmap_prot.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>

namespace quelix {

using namespace vxi11;

namespace {

// destroy_link gets a fixed two seconds, so close and the destructor do not wait out the 25 s
// margin on an instrument that no longer answers.
constexpr std::chrono::milliseconds kDestroyTimeout{2000};

timeval to_timeval(std::chrono::milliseconds ms) {
    // The value is clamped to 0 through INT_MAX seconds and then split: 2500 ms gives {2 s, 500000
    // us}, and a negative value gives zero.
    const long long total = std::clamp<long long>(ms.count(), 0, static_cast<long long>(INT_MAX) * 1000);
    return timeval{static_cast<time_t>(total / 1000), static_cast<suseconds_t>((total % 1000) * 1000)};
}

// A connected TCP socket, or -1: connect() gets `timeout`, not the kernel's.
int connect_with_timeout(sockaddr_in peer, std::chrono::milliseconds timeout) {
    // The socket is non-blocking so connect returns EINPROGRESS at once and poll, not the kernel's
    // own timeout, bounds the wait.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    int ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0;
    // POLLOUT only says the attempt finished; SO_ERROR tells success from refusal, and a poll that
    // times out (returns 0) counts as failure.
    if (!ok && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t len = sizeof error;
        ok = ::poll(&p, 1, static_cast<int>(std::min<long long>(timeout.count(), INT_MAX))) == 1 &&
             ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
    }
    if (!ok) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // RPC calls are small request/reply pairs: no Nagle delay.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// An RPC client on its own connected socket, which it closes when destroyed.
CLIENT* rpc_client(sockaddr_in peer, uint16_t port, u_long program, u_long version,
                   std::chrono::milliseconds timeout) {
    // peer arrives by value, so setting the port here leaves the caller's address unchanged.
    peer.sin_port = htons(port);
    // The RPC library writes with write(), which raises SIGPIPE once the
    // instrument has gone away and would end the program without a word;
    // the failed call is what the link reports.
    std::signal(SIGPIPE, SIG_IGN);
    int fd = connect_with_timeout(peer, timeout);
    if (fd < 0) return nullptr;
    // Handing over an already connected descriptor makes the RPC library use it instead of
    // connecting itself; the buffer sizes of 0 ask for its defaults.
    CLIENT* client = clnttcp_create(&peer, program, version, &fd, 0, 0);
    if (client == nullptr) {
        ::close(fd);
        return nullptr;
    }
    // CLSET_FD_CLOSE makes clnt_destroy close the socket, so the socket lives exactly as long as
    // the client and is not closed separately.
    clnt_control(client, CLSET_FD_CLOSE, nullptr);
    return client;
}

bool resolve(const std::string& host, sockaddr_in& peer) {
    peer = sockaddr_in{};
    peer.sin_family = AF_INET;
    // A literal IPv4 address is used without a lookup; otherwise the first IPv4 result of
    // getaddrinfo is taken.
    if (inet_pton(AF_INET, host.c_str(), &peer.sin_addr) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
    peer.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

std::chrono::milliseconds rpc_timeout(uint32_t io_timeout_ms) {
    // The RPC wait exceeds the device's own io_timeout by kRpcMargin, e.g. 1000 ms becomes 26000
    // ms, so a device that times out still gets its reply back.
    return std::chrono::milliseconds(io_timeout_ms) + Vxi11Client::kRpcMargin;
}

}  // namespace

uint16_t portmapper_lookup(sockaddr_in peer, u_long program, std::chrono::milliseconds timeout) {
    // Each lookup opens its own portmapper connection and destroys it before returning.
    CLIENT* client = rpc_client(peer, kPortmapperPort, PMAPPROG, PMAPVERS, timeout);
    if (client == nullptr) return 0;
    pmap query{program, kVersion, IPPROTO_TCP, 0};
    u_long port = 0;
    const clnt_stat status = clnt_call(client, PMAPPROC_GETPORT, reinterpret_cast<xdrproc_t>(xdr_pmap),
                                       reinterpret_cast<char*>(&query), reinterpret_cast<xdrproc_t>(xdr_u_long),
                                       reinterpret_cast<char*>(&port), to_timeval(timeout));
    clnt_destroy(client);
    // A failed call or a port above 65535 yields 0, which open treats as an unreachable device.
    return status == RPC_SUCCESS && port <= 0xFFFF ? static_cast<uint16_t>(port) : 0;
}

Vxi11Client::~Vxi11Client() { close(); }

int32_t Vxi11Client::call(CLIENT* client, u_long procedure, xdrproc_t args_fn, void* args, xdrproc_t result_fn,
                          void* result, std::chrono::milliseconds timeout) {
    // A missing client fails without touching the network, which covers writes or reads before
    // open and an abort channel that could not connect.
    if (client == nullptr) return kVxi11RpcFailed;
    const clnt_stat status = clnt_call(client, procedure, args_fn, static_cast<char*>(args), result_fn,
                                       static_cast<char*>(result), to_timeval(timeout));
    return status == RPC_SUCCESS ? kNoError : kVxi11RpcFailed;
}

int32_t Vxi11Client::open(const std::string& host, const std::string& device, std::chrono::milliseconds timeout,
                          uint16_t core_port) {
    // Any earlier link is destroyed first, so reopening never leaks a client.
    close();
    // Kept for connecting the abort channel later, which happens outside open.
    connect_timeout_ = timeout;
    if (!resolve(host, peer_)) return kVxi11RpcFailed;
    if (core_port == 0) core_port = portmapper_lookup(peer_, kDeviceCore, timeout);
    if (core_port == 0) return kVxi11RpcFailed;
    core_ = rpc_client(peer_, core_port, kDeviceCore, kVersion, timeout);
    if (core_ == nullptr) return kVxi11RpcFailed;

    CreateLinkParms parms;
    parms.client_id = static_cast<int32_t>(::getpid());
    // The XDR parameter field is non-const; the string stays alive for the call because device is
    // held by reference until open returns.
    parms.device = const_cast<char*>(device.c_str());
    CreateLinkResp resp;
    int32_t error = call(core_, kCreateLink, xdr_proc(xdr_create_link_parms), &parms,
                         xdr_proc(xdr_create_link_resp), &resp, timeout);
    // After a successful RPC the device's own error decides; on any error the core client is
    // dropped so is_open reports false.
    if (error == kNoError) error = resp.error;
    if (error != kNoError) {
        clnt_destroy(core_);
        core_ = nullptr;
        return error;
    }
    lid_ = resp.lid;
    abort_port_ = resp.abort_port;
    // A device announcing less than the minimum would have us loop on tiny writes.
    max_recv_size_ = std::max(resp.max_recv_size, kMinMaxRecvSize);
    return kNoError;
}

Vxi11WriteResult Vxi11Client::write(std::span<const uint8_t> data, bool end, uint32_t io_timeout_ms) {
    DeviceWriteParms parms;
    parms.lid = lid_;
    parms.io_timeout = io_timeout_ms;
    parms.flags = end ? kFlagEnd : 0;
    // A single call sends at most max_recv_size_ bytes, e.g. 10000 bytes with a limit of 4096
    // sends 4096, and the caller goes on from result.size.
    parms.data_len = static_cast<u_int>(std::min<std::size_t>(data.size(), max_recv_size_));
    parms.data = reinterpret_cast<char*>(const_cast<uint8_t*>(data.data()));
    DeviceWriteResp resp;
    Vxi11WriteResult result;
    if (call(core_, kDeviceWrite, xdr_proc(xdr_device_write_parms), &parms, xdr_proc(xdr_device_write_resp),
             &resp, rpc_timeout(io_timeout_ms)) != kNoError) {
        return result;
    }
    result.error = resp.error;
    // The reported size is capped at the bytes offered, so a device claiming more cannot make the
    // caller skip past its data.
    result.size = std::min<uint32_t>(resp.size, parms.data_len);
    return result;
}

Vxi11ReadResult Vxi11Client::read(uint8_t* into, uint32_t capacity, uint32_t io_timeout_ms, int term_char) {
    DeviceReadParms parms;
    parms.lid = lid_;
    parms.request_size = capacity;
    parms.io_timeout = io_timeout_ms;
    if (term_char >= 0) {
        // Only a non-negative term_char sets the termination flag; this code leaves flags
        // untouched otherwise.
        parms.flags = kFlagTermCharSet;
        parms.term_char = term_char;
    }
    DeviceReadResp resp;
    // The reply is decoded straight into the caller's buffer, with capacity handed to the decoder
    // alongside it.
    resp.data = reinterpret_cast<char*>(into);
    resp.capacity = capacity;
    Vxi11ReadResult result;
    if (call(core_, kDeviceRead, xdr_proc(xdr_device_read_parms), &parms, xdr_proc(xdr_device_read_resp), &resp,
             rpc_timeout(io_timeout_ms)) != kNoError) {
        return result;
    }
    result.error = resp.error;
    result.reason = resp.reason;
    // count is the decoded data length; reason carries the device's end-reason bits for the caller
    // to check.
    result.count = resp.data_len;
    return result;
}

int32_t Vxi11Client::abort() {
    // Without a core link there is no link id to abort.
    if (core_ == nullptr) return kInvalidLink;
    // If connecting fails, abort_ stays null, call reports an RPC failure and the next abort tries
    // to connect again.
    if (abort_ == nullptr) abort_ = rpc_client(peer_, abort_port_, kDeviceAsync, kVersion, connect_timeout_);
    int32_t lid = lid_;
    int32_t error = kNoError;
    // device_abort carries no io_timeout, so kRpcMargin alone bounds the wait.
    if (call(abort_, kDeviceAbort, xdr_proc(xdr_device_link), &lid, xdr_proc(xdr_device_error), &error,
             kRpcMargin) != kNoError) {
        return kVxi11RpcFailed;
    }
    return error;
}

void Vxi11Client::close() {
    if (core_ != nullptr) {
        int32_t lid = lid_;
        int32_t error = kNoError;
        // The destroy_link result is ignored; the client is destroyed whatever the device
        // answered.
        call(core_, kDestroyLink, xdr_proc(xdr_device_link), &lid, xdr_proc(xdr_device_error), &error,
             kDestroyTimeout);
        clnt_destroy(core_);
        // Clearing the pointers makes a second close, or the destructor after close, do nothing.
        core_ = nullptr;
    }
    if (abort_ != nullptr) {
        clnt_destroy(abort_);
        abort_ = nullptr;
    }
}

}  // namespace quelix
