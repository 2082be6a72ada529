#include "link/socket_transport.h"

#include "link/link_messages.h"
#include "link/link_trace.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

namespace quelix {

namespace {

bool is_udp(const LinkContext& ctx) { return ctx.settings.protocol == kProtocolUdp; }

bool try_again(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// A send or receive that failed: reported like a closed connection, with
// what the system says happened.
void report_transfer_error(LinkContext& ctx, int error) {
    int32_t code = kErrorTransferFailed;
    if (error == EPIPE) code = kErrorConnectionClosed;
    else if (error == ECONNRESET) code = kErrorConnectionReset;
    ctx.link.socket_error_code = static_cast<uint16_t>(code);
    report_socket_error(ctx);
}

sockaddr_in peer_for(const Settings& settings, uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Text that is no dotted address becomes 255.255.255.255, which no
    // connection reaches.
    address.sin_addr.s_addr = ::inet_addr(field_text(settings.ip_address).c_str());
    address.sin_port = htons(port);
    return address;
}

uint16_t open_udp_socket(LinkContext& ctx) {
    LinkSession& link = ctx.link;
    link.socket_handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (link.socket_handle < 0) {
        link.socket_handle = -1;
        report_link_failure(ctx, kTextCantOpenSocket);
        return 1;
    }
    link.peer_address = peer_for(ctx.settings, ctx.settings.udp_port);
    // The analyser answers on the port we send to, so both ends use
    // udp_port; on one machine the two sockets must be allowed to share it.
    const int on = 1;
    ::setsockopt(link.socket_handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(ctx.settings.udp_port);
    if (::bind(link.socket_handle, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // The socket stays held; the next capture finds it and uses it unbound.
        report_link_failure(ctx, kTextCantOpenSocket);
        return 1;
    }
    return 0;
}

bool greeting_accepted(LinkContext& ctx) {
    LinkSession& link = ctx.link;
    if (wait_socket_event(ctx, SocketEvent::kReadable) != 0) return false;
    std::array<char, kGreetingBufferSize> greeting{};
    const ssize_t n = ::recv(link.socket_handle, greeting.data(), greeting.size(), 0);
    if (n < 0 && !try_again(errno)) return false;
    return std::memcmp(greeting.data(), kGreetingText.data(), kGreetingText.size()) == 0;
}

uint16_t open_tcp_socket(LinkContext& ctx) {
    LinkSession& link = ctx.link;
    link.socket_handle = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (link.socket_handle < 0) {
        link.socket_handle = -1;
        report_link_failure(ctx, kTextCantOpenSocket);
        return 1;
    }
    // A command's text and its line feed go out as two sends; with Nagle's
    // delay the line feed would wait for the analyser's delayed ACK.
    const int on = 1;
    ::setsockopt(link.socket_handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    link.operation_code = kOpConnectingSocket;
    link.peer_address = peer_for(ctx.settings, ctx.settings.tcp_port);
    // Non-blocking: the connection completes while the greeting wait runs; a
    // refused connection shows up as the greeting receive's error.
    ::connect(link.socket_handle, reinterpret_cast<const sockaddr*>(&link.peer_address),
              sizeof link.peer_address);
    if (greeting_accepted(ctx)) return 0;
    close_socket(ctx);
    report_link_failure(ctx, kTextCantOpenSocket);
    return 1;
}

// The first non-empty receive of a reader loses its leading zero bytes;
// false when all of them were zero (the next receive counts as first).
bool drop_leading_zeros(SocketReceiver& receiver, uint8_t* bytes, std::size_t& size) {
    if (!receiver.first_receive) return true;
    const uint8_t* first = std::find_if(bytes, bytes + size, [](uint8_t b) { return b != 0; });
    const auto zeros = static_cast<std::size_t>(first - bytes);
    if (zeros == size) return false;
    std::memmove(bytes, first, size - zeros);
    size -= zeros;
    receiver.first_receive = false;
    return true;
}

// Hands out bytes of the datagram received last.
int32_t take_pending(SocketReceiver& receiver, uint8_t* into, std::size_t limit) {
    const std::size_t n = std::min(limit, receiver.pending_end - receiver.pending_at);
    std::memcpy(into, receiver.datagram.data() + receiver.pending_at, n);
    receiver.pending_at += n;
    return static_cast<int32_t>(n);
}

}  // namespace

uint16_t open_socket(LinkContext& ctx) {
    LinkSession& link = ctx.link;
    link.opening_link = 1;
    ctx.host.set_wait_cursor();
    uint16_t status = 0;
    link.stray_bytes = StrayBytes::none_seen;
    if (link.winsock_started == 1 && link.socket_handle == -1) {
        status = is_udp(ctx) ? open_udp_socket(ctx) : open_tcp_socket(ctx);
    }
    ctx.host.restore_cursor();
    link.opening_link = 0;
    return status;
}

void close_socket(LinkContext& ctx) {
    LinkSession& link = ctx.link;
    if (link.socket_handle == -1) return;
    ::close(link.socket_handle);
    link.socket_handle = -1;
    // A plain pause: no events are pumped while the analyser settles.
    std::this_thread::sleep_for(kSocketClosePause);
}

uint16_t wait_socket_event(LinkContext& ctx, SocketEvent event) {
    LinkSession& link = ctx.link;
    link.link_wait = 1;
    const short wanted = event == SocketEvent::kReadable ? POLLIN : POLLOUT;
    const int wait_ms = static_cast<int>(kSocketEventWait.count());
    // Every wait starts the clock again: a transfer that keeps moving never
    // runs out of time.
    const auto started = std::chrono::steady_clock::now();
    uint16_t code = 0;
    bool ready = false;
    while (!ready && code == 0) {
        // Looked at in every pass: bytes that keep arriving must not hide
        // the user's abort.
        if (link.abort_request == 1) {
            code = kErrorTerminatedFromKeyboard;
            break;
        }
        if (link.socket_handle < 0) {
            code = kErrorSocketWaitFailed;
        } else {
            pollfd entry{link.socket_handle, wanted, 0};
            const int result = ::poll(&entry, 1, wait_ms);
            if (result > 0) {
                // Errors and hang-ups count as ready: the receive or send
                // that follows finds out what happened.
                if (entry.revents & POLLNVAL) code = kErrorSocketWaitFailed;
                else ready = true;
            } else if (result < 0 && errno != EINTR) {
                code = kErrorSocketWaitFailed;
            } else if (link.idle_limit.count() > 0 && std::chrono::steady_clock::now() - started >= link.idle_limit) {
                code = kErrorTerminatedOnTimeout;
            }
        }
        ctx.host.pump_one_message();
    }
    link.link_wait = 0;
    if (code == kErrorTerminatedFromKeyboard || code == kErrorTerminatedOnTimeout) trace_wait_end(ctx, code);
    link.socket_error_code = code;
    report_socket_error(ctx);
    return code == 0 ? 0 : 1;
}

uint16_t socket_send(LinkContext& ctx, std::span<const uint8_t> bytes) {
    LinkSession& link = ctx.link;
    int32_t count = 0;
    uint16_t status = 0;
    while (!bytes.empty() && status == 0) {
        status = wait_socket_event(ctx, SocketEvent::kWritable);
        if (status != 0) break;
        ssize_t sent;
        if (is_udp(ctx)) {
            sent = ::sendto(link.socket_handle, bytes.data(), bytes.size(), MSG_NOSIGNAL,
                            reinterpret_cast<const sockaddr*>(&link.peer_address),
                            sizeof link.peer_address);
        } else {
            sent = ::send(link.socket_handle, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        }
        if (sent < 0) {
            if (!try_again(errno)) {
                report_transfer_error(ctx, errno);
                status = 1;
            }
            continue;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(sent));
        count += static_cast<int32_t>(sent);
    }
    link.socket_count = count;
    return status;
}

int32_t socket_receive(LinkContext& ctx, SocketReceiver& receiver, uint8_t* into, std::size_t limit) {
    LinkSession& link = ctx.link;
    const bool udp = is_udp(ctx);
    if (udp && receiver.pending_at < receiver.pending_end) return take_pending(receiver, into, limit);
    if (wait_socket_event(ctx, SocketEvent::kReadable) != 0) return kReceiveFailed;
    if (udp) receiver.datagram.resize(kMaxDatagram);
    uint8_t* const target = udp ? receiver.datagram.data() : into;
    const ssize_t n = ::recv(link.socket_handle, target, udp ? kMaxDatagram : limit, 0);
    if (n < 0) {
        if (try_again(errno)) return 0;
        report_transfer_error(ctx, errno);
        return kReceiveFailed;
    }
    if (n == 0) {
        if (udp) return 0;  // an empty datagram
        // The analyser closed the connection: nothing more will come.
        link.socket_error_code = kErrorConnectionClosed;
        report_socket_error(ctx);
        return kReceiveFailed;
    }
    auto got = static_cast<std::size_t>(n);
    if (!drop_leading_zeros(receiver, target, got)) return 0;
    if (!udp) return static_cast<int32_t>(got);
    receiver.pending_at = 0;
    receiver.pending_end = got;
    return take_pending(receiver, into, limit);
}

void note_reply_end(LinkContext& ctx, const uint8_t* after, const uint8_t* end, bool came_in_pieces) {
    StrayBytes& stray = ctx.link.stray_bytes;
    if (after != end) stray = end[-1] != '\n' ? StrayBytes::line_begun : StrayBytes::none_seen;
    else stray = came_in_pieces ? StrayBytes::maybe_coming : StrayBytes::none_seen;
}

void discard_stray_bytes(LinkContext& ctx) {
    using Clock = std::chrono::steady_clock;
    LinkSession& link = ctx.link;
    const StrayBytes seen = link.stray_bytes;
    link.stray_bytes = StrayBytes::none_seen;
    const int fd = link.socket_handle;
    if (is_udp(ctx) || fd < 0) return;
    const Clock::time_point start = Clock::now();
    // Bounded in time: an analyser that keeps sending cannot hold the command back.
    const Clock::time_point give_up = start + kStrayLineWait;
    // How long to wait for more once nothing is queued.
    Clock::time_point wait_until = start;
    if (seen == StrayBytes::line_begun) wait_until = give_up;
    if (seen == StrayBytes::maybe_coming) wait_until = start + kStrayLineStart;
    std::array<uint8_t, kReceiveChunk> sink;
    for (Clock::time_point now = start; now < give_up; now = Clock::now()) {
        const ssize_t n = ::recv(fd, sink.data(), sink.size(), MSG_DONTWAIT);
        if (n > 0) {
            // A line that has begun is taken up to its line feed; after a
            // whole one nothing more is awaited.
            wait_until = sink[static_cast<std::size_t>(n) - 1] != '\n' ? give_up : start;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Nothing queued (or the connection ended, which the reader will find).
        if (n == 0 || !try_again(errno) || now >= wait_until || link.abort_request == 1) return;
        // A short wait, as any link wait, that the user can end.
        link.link_wait = 1;
        pollfd entry{fd, POLLIN, 0};
        using std::chrono::milliseconds;
        const milliseconds left = std::chrono::duration_cast<milliseconds>(wait_until - now) + milliseconds(1);
        ::poll(&entry, 1, static_cast<int>(std::min(left, kStrayLinePoll).count()));
        ctx.host.pump_one_message();
        link.link_wait = 0;
    }
}

}  // namespace quelix
