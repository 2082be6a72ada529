// The socket reply readers. A socket reply carries no end marker, so each
// reader finds the end itself: a line at its line feed, a block after the
// length its header announces plus the line feed that follows it. Bytes
// received beyond that end belong to no reply and are dropped. The same
// readers serve every link that delivers a reply as a plain byte stream.
#pragma once

#include "link/link_context.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace quelix {

// How far the block readers look for the "#", and the most they ask for
// per receive while skipping to the line feed after a block.
inline constexpr std::size_t kHeaderSearchWindow = 512;
inline constexpr std::size_t kTrailerWindow = 512;

// One receive step of a byte stream into `into` (at most `limit` bytes,
// limit > 0): the bytes placed, 0 when the pass brought nothing (try
// again), kReceiveFailed after the link's report, or kStreamEnded when the
// link can tell that the analyser has ended its reply.
using StreamReceive = std::function<int32_t(uint8_t* into, std::size_t limit)>;
inline constexpr int32_t kStreamEnded = -2;

// The readers below over any byte stream; `count` receives what the socket
// readers leave in socket_count. A reply that ends inside a line keeps the
// bytes it brought; one that ends inside a block fails, after its data it
// completes the block.
uint16_t read_stream_line(LinkContext& ctx, const StreamReceive& receive, std::span<char> buffer, int32_t& count);
uint16_t read_stream_new_block(LinkContext& ctx, const StreamReceive& receive, std::vector<uint8_t>& block,
                               int32_t& count);
uint16_t read_stream_block_into(LinkContext& ctx, const StreamReceive& receive, std::span<uint8_t> buffer,
                                int32_t& count);

// Bytes up to and including the first line feed, at most buffer.size();
// the rest of the buffer is zero. socket_count receives the bytes kept.
uint16_t socket_read_line(LinkContext& ctx, std::span<char> buffer);

// A definite-length block into a new block of L + 16 bytes whose first L
// bytes are the data (the vector's size is L), reusing the vector's storage
// when large enough. The block grows as the data arrive, up to its whole
// size. socket_count receives L. On failure the block is released.
uint16_t socket_read_new_block(LinkContext& ctx, std::vector<uint8_t>& block);

// A definite-length block whose L data bytes start the caller's buffer;
// socket_count receives L. A block longer than the buffer fails.
uint16_t socket_read_block_into(LinkContext& ctx, std::span<uint8_t> buffer);

}  // namespace quelix
