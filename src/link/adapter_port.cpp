/*
 * Opens and drives the byte stream to the adapter: a non-blocking TCP socket or a serial
 * descriptor, with adapter_on_socket recording which one adapter_handle is. Every wait is built
 * from single 50 ms poll passes in one_pass. Each pass checks the abort flag, pumps one host
 * message and, when given a start time, applies the idle limit. adapter_pass traces aborts and
 * time-outs, and adapter_pass_error turns a pass into an error code, so connect_tcp, adapter_write
 * and the readers can all be aborted. disconnect_adapter closes the handle and sets
 * adapter_address to -1, so the next address selection sends "++addr" again.
 */
#include "link/adapter_port.h"

#include "link/link_messages.h"
#include "link/link_trace.h"
#include "link/serial_port.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace quelix {

namespace {

using Clock = std::chrono::steady_clock;

// EINTR is grouped with the non-blocking cases: the caller waits a pass and tries again instead of
// failing.
bool try_again(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

int32_t error_code_for(int error) {
    // EPIPE and EIO mean a closed connection and ECONNRESET a reset; any other errno becomes a
    // general transfer failure.
    if (error == EPIPE || error == EIO) return kErrorConnectionClosed;
    if (error == ECONNRESET) return kErrorConnectionReset;
    return kErrorTransferFailed;
}

// The adapter's IPv4 address: dotted text, or a name the resolver knows.
bool resolve(const std::string& host, uint16_t port, sockaddr_in& address) {
    address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // A dotted address is used as it is; the resolver is asked only when inet_pton rejects the
    // text.
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Only the first IPv4 result is used; a failed lookup or an empty list leaves the target
    // unreachable.
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
    address.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    return true;
}

int32_t connect_tcp(LinkContext& ctx, const AdapterTarget& target) {
    LinkSession& link = ctx.link;
    sockaddr_in address{};
    if (!resolve(target.host, target.port, address)) return kErrorTransferFailed;
    // Non-blocking so that connect returns at once and the wait below can be aborted;
    // close-on-exec keeps the descriptor out of child processes.
    link.adapter_handle = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (link.adapter_handle < 0) return kErrorTransferFailed;
    // Set before connecting so that adapter_write and adapter_write_now use send on this handle.
    link.adapter_on_socket = true;
    // Commands are short and each waits for its answer.
    const int on = 1;
    ::setsockopt(link.adapter_handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // An immediate success needs no wait; EINPROGRESS is the usual non-blocking answer, and any
    // other errno fails.
    if (::connect(link.adapter_handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return 0;
    if (errno != EINPROGRESS) return kErrorTransferFailed;
    // start is passed as since, so a connection still pending when the idle limit passes times
    // out; with no limit set, only an abort or a failed poll ends the loop early.
    const Clock::time_point start = Clock::now();
    while (true) {
        const AdapterPass pass = adapter_pass(ctx, POLLOUT, start);
        if (const int32_t code = adapter_pass_error(pass); code != 0) return code;
        if (pass == AdapterPass::kReady) break;
    }
    int error = 0;
    socklen_t size = sizeof error;
    // Writability only says the attempt has finished; SO_ERROR says whether it succeeded, for
    // example a refused connection leaves a non-zero error here.
    if (::getsockopt(link.adapter_handle, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        return kErrorTransferFailed;
    }
    return 0;
}

}  // namespace

namespace {

AdapterPass one_pass(LinkContext& ctx, short events, std::optional<Clock::time_point> since) {
    LinkSession& link = ctx.link;
    // Checked before polling so that a pending abort does not cost another 50 ms.
    if (link.abort_request == 1) return AdapterPass::kAborted;
    // link_wait is 1 while the poll and the pumped message run, and is cleared before any result
    // is returned.
    link.link_wait = 1;
    pollfd entry{link.adapter_handle, events, 0};
    const int result = ::poll(&entry, 1, static_cast<int>(kAdapterPass.count()));
    // errno is saved at once because pump_one_message may change it.
    const int error = errno;
    ctx.host.pump_one_message();
    link.link_wait = 0;
    // An interrupted poll counts as a pass with nothing ready.
    if (result < 0 && error != EINTR) return AdapterPass::kFailed;
    if (result > 0) {
        // Errors and hang-ups count as ready: the read or write that follows
        // finds out what happened.
        return (entry.revents & POLLNVAL) != 0 ? AdapterPass::kFailed : AdapterPass::kReady;
    }
    // Checked again because the pumped message may have set the abort.
    if (link.abort_request == 1) return AdapterPass::kAborted;
    // A zero idle limit disables this check; with a 5 s limit and since 5.02 s ago, the pass
    // returns kTimedOut.
    if (since && link.idle_limit.count() > 0 && Clock::now() - *since >= link.idle_limit) return AdapterPass::kTimedOut;
    return AdapterPass::kNothing;
}

}  // namespace

AdapterPass adapter_pass(LinkContext& ctx, short events, std::optional<Clock::time_point> since) {
    const AdapterPass pass = one_pass(ctx, events, since);
    // Only aborts and time-outs are traced as the end of a wait; a failed poll is not.
    if (const int32_t code = adapter_pass_error(pass); code != 0 && code != kErrorSocketWaitFailed) {
        trace_wait_end(ctx, code);
    }
    return pass;
}

int32_t adapter_pass_error(AdapterPass pass) {
    switch (pass) {
    case AdapterPass::kAborted: return kErrorTerminatedFromKeyboard;
    case AdapterPass::kTimedOut: return kErrorTerminatedOnTimeout;
    case AdapterPass::kFailed: return kErrorSocketWaitFailed;
    case AdapterPass::kReady:
    case AdapterPass::kNothing: return 0;
    }
    // Reached only for a value outside the enumerators.
    return 0;
}

int32_t connect_adapter(LinkContext& ctx, const AdapterTarget& target) {
    LinkSession& link = ctx.link;
    // connect_tcp stores the handle itself, and on failure the handle may stay open; open_adapter
    // calls disconnect_adapter after any failure.
    if (!target.serial) return connect_tcp(ctx, target);
    link.adapter_on_socket = false;
    link.adapter_handle = open_serial_port(target.device, ctx.settings.adapter.baud);
    return link.adapter_handle >= 0 ? 0 : kErrorTransferFailed;
}

void disconnect_adapter(LinkContext& ctx) {
    LinkSession& link = ctx.link;
    if (link.adapter_handle >= 0) ::close(link.adapter_handle);
    link.adapter_handle = -1;
    // Forgetting the address makes the next select_address send "++addr" even for the same
    // address.
    link.adapter_address = -1;
}

int32_t adapter_write(LinkContext& ctx, std::string_view bytes) {
    LinkSession& link = ctx.link;
    // The idle limit counts from the last accepted bytes, not from the start of the write.
    Clock::time_point moved = Clock::now();
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a broken socket return EPIPE instead of raising SIGPIPE; a serial
        // device uses plain write.
        const ssize_t sent = link.adapter_on_socket
                                 ? ::send(link.adapter_handle, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                                 : ::write(link.adapter_handle, bytes.data(), bytes.size());
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            moved = Clock::now();
            continue;
        }
        // A zero count or a retryable error falls through to a wait for the stream to accept
        // bytes.
        if (sent < 0 && !try_again(errno)) return error_code_for(errno);
        if (const int32_t code = adapter_pass_error(adapter_pass(ctx, POLLOUT, moved)); code != 0) return code;
    }
    return 0;
}

void adapter_write_now(LinkContext& ctx, std::string_view bytes) {
    const LinkSession& link = ctx.link;
    if (link.adapter_handle < 0) return;
    // Best effort: the result is ignored, and MSG_DONTWAIT keeps a full socket from blocking.
    if (link.adapter_on_socket) ::send(link.adapter_handle, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    else (void)!::write(link.adapter_handle, bytes.data(), bytes.size());
}

int32_t adapter_read_now(LinkContext& ctx, uint8_t* into, std::size_t limit) {
    const ssize_t n = ::read(ctx.link.adapter_handle, into, limit);
    if (n > 0) return static_cast<int32_t>(n);
    if (n == 0) return -kErrorConnectionClosed;  // the adapter closed the connection
    // No data yet gives 0, not an error; real failures come back negated.
    return try_again(errno) ? 0 : -error_code_for(errno);
}

void drain_adapter(LinkContext& ctx) {
    int queued = 0;
    // FIONREAD takes a snapshot of the bytes queued now.
    if (ctx.link.adapter_handle < 0 || ::ioctl(ctx.link.adapter_handle, FIONREAD, &queued) != 0) return;
    // Only what is queued now: an adapter that keeps sending cannot hold us here.
    std::array<uint8_t, 4096> sink;
    while (queued > 0) {
        const int32_t n = adapter_read_now(ctx, sink.data(), std::min(sink.size(), static_cast<std::size_t>(queued)));
        // A closed or failed stream, or nothing arriving after all, stops the drain.
        if (n <= 0) return;
        // With 6000 bytes queued, the reads take 4096 and then 1904.
        queued -= n;
    }
}

}  // namespace quelix
