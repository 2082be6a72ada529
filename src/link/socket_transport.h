// The analyser's command protocol over a raw socket: a TCP stream
// (protocol 74) or UDP datagrams (protocol 75). Opening, the abortable wait,
// sending, and the receive step the reply readers share.
#pragma once

#include "link/link_context.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quelix {

inline constexpr std::size_t kReceiveChunk = 16384;
inline constexpr std::size_t kGreetingBufferSize = 256;
inline constexpr std::string_view kGreetingText = "100 Connection accepted";
inline constexpr std::chrono::milliseconds kSocketEventWait{50};
inline constexpr std::chrono::milliseconds kSocketClosePause{100};

enum class SocketEvent { kReadable, kWritable };

// Connects (TCP, checking the greeting) or binds (UDP). Reports its own
// failures; 0 success, 1 failure.
uint16_t open_socket(LinkContext& ctx);
void close_socket(LinkContext& ctx);

// Waits, 50 ms per pass and one pumped host event per pass, until the socket
// is ready, the wait fails (131) or the user aborts (129); a failure is
// reported as the TCP/IP three-line report. 0 ready, 1 failed.
uint16_t wait_socket_event(LinkContext& ctx, SocketEvent event);

// Sends all bytes; socket_count receives the number sent. 0 success, 1 failure.
uint16_t socket_send(LinkContext& ctx, std::span<const uint8_t> bytes);

// Per-reader receive state: the first non-empty receive of a reader loses
// its leading zero bytes.
struct SocketReceiver {
    bool first_receive = true;
};

inline constexpr int32_t kReceiveFailed = -1;

// One wait and one receive into `into` (at most `limit` bytes, limit > 0).
// Returns the bytes placed, 0 when the pass brought nothing (try again), or
// kReceiveFailed after the TCP/IP report: a connection the analyser closed
// (132) or reset (133), or any other receive error (134).
int32_t socket_receive(LinkContext& ctx, SocketReceiver& receiver, uint8_t* into, std::size_t limit);

// The analyser only speaks when asked, so whatever is still queued when a
// command goes out belongs to earlier replies: it is read and dropped,
// without waiting for more (TCP only; UDP keeps no stream).
void discard_stray_bytes(LinkContext& ctx);

}  // namespace quelix
