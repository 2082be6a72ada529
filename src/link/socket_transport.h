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
#include <vector>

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

// The drain before a command: how long it waits for a stray line to begin
// after a reply line that came in pieces, and for the rest of one that has
// begun (in all); it looks again every kStrayLinePoll.
inline constexpr std::chrono::milliseconds kStrayLineStart{20};
inline constexpr std::chrono::milliseconds kStrayLineWait{100};
inline constexpr std::chrono::milliseconds kStrayLinePoll{10};
// The largest datagram a UDP receive takes whole.
inline constexpr std::size_t kMaxDatagram = 65536;

// Per-reader receive state: the first non-empty receive of a reader loses
// its leading zero bytes. Over UDP every datagram is received whole and
// handed out piece by piece, since a datagram socket throws away what one
// receive does not take.
struct SocketReceiver {
    bool first_receive = true;
    std::vector<uint8_t> datagram;  // kMaxDatagram bytes once UDP is read
    std::size_t pending_at = 0;     // the bytes of the datagram not yet handed out
    std::size_t pending_end = 0;
};

inline constexpr int32_t kReceiveFailed = -1;

// One wait and one receive into `into` (at most `limit` bytes, limit > 0);
// over UDP, bytes left from the last datagram come first, without a wait.
// Returns the bytes placed, 0 when the pass brought nothing (try again), or
// kReceiveFailed after the TCP/IP report: a connection the analyser closed
// (132) or reset (133), or any other receive error (134).
int32_t socket_receive(LinkContext& ctx, SocketReceiver& receiver, uint8_t* into, std::size_t limit);

// A reader that has found the end of its reply tells the drain before the
// next command what it saw: the bytes [after, end) that came after the end
// in the same receive, and whether the reply came in pieces.
void note_reply_end(LinkContext& ctx, const uint8_t* after, const uint8_t* end, bool came_in_pieces);

// The analyser only speaks when asked, so whatever is still queued when a
// command goes out belongs to earlier replies: it is read and dropped. A
// line that has begun to arrive is dropped up to its line feed; after a
// reply line that came in pieces, a second line is given kStrayLineStart to
// begin (an analyser that dribbles its replies dribbles that line too); all
// within kStrayLineWait, and the user can end the wait. A stray line that
// comes later than that reaches the next reader, where it is no block.
// After a reply that came whole nothing is awaited, so a clean capture
// loses no time here. TCP only: UDP keeps no stream.
void discard_stray_bytes(LinkContext& ctx);

}  // namespace quelix
