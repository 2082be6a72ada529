#include "link/socket_readers.h"

#include "link/block_header.h"
#include "link/link_messages.h"
#include "link/link_trace.h"
#include "link/socket_transport.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace quelix {

namespace {

constexpr uint8_t kLineFeed = '\n';

// Where a block's data go once its length L is known: storage for at least
// the first `needed` of the L bytes (all it has, which may be more), or an
// empty span after the failure was reported. Storage may move when it grows.
using BlockStorage = std::function<std::span<uint8_t>(std::size_t length, std::size_t needed)>;

// A new block starts this large (or at its whole size when smaller) and
// doubles as the data arrive: a header announcing much costs little until
// the data come.
constexpr std::size_t kFirstBlockPiece = std::size_t{1} << 20;

// Feeds the bytes after a "#" to a freshly reset parser until it answers or
// the bytes run out; `next` is left after the last byte fed.
int32_t parse_after_hash(BlockHeaderParser& parser, const uint8_t*& next, const uint8_t* end) {
    parse_block_header(parser, 0, true);
    int32_t result = kBlockHeaderMoreNeeded;
    while (next < end && result == kBlockHeaderMoreNeeded) result = parse_block_header(parser, *next++);
    return result;
}

bool holds_line_feed(const uint8_t* begin, const uint8_t* end) { return std::find(begin, end, kLineFeed) != end; }

// A reply that ends at the first line feed in [begin, end): true when there
// is one; what follows it is no part of the reply.
bool ends_reply(LinkContext& ctx, const uint8_t* begin, const uint8_t* end) {
    const uint8_t* const line_feed = std::find(begin, end, kLineFeed);
    if (line_feed == end) return false;
    note_reply_end(ctx, line_feed + 1, end, false);
    return true;
}

// One definite-length block: text before its "#" is passed over, but a line
// (a line feed before any "#"), 512 bytes without one, the indefinite form,
// a length of 0 or a non-digit in the header is no block. After the data
// the reader skips to the block's line feed.
uint16_t read_block(LinkContext& ctx, const StreamReceive& receive, const BlockStorage& storage, bool show_progress,
                    int32_t& block_count) {
    enum class State { kSearch, kHeader, kBody, kTrailer };
    block_count = 0;
    BlockHeaderParser parser;
    std::array<uint8_t, kHeaderSearchWindow> local{};
    State state = State::kSearch;
    std::size_t searched = 0;
    std::size_t seen = 0;  // bytes of the local buffer the search received
    std::size_t count = 0;
    std::size_t length = 0;
    std::span<uint8_t> room;
    bool ended = false;
    bool failed = false;

    auto not_a_block = [&] {
        trace_not_a_block(ctx, std::span(local.data(), seen));
        report_reply_error(ctx, kErrorNotABlock);
        failed = true;
    };
    auto start_block = [&](int32_t result, std::size_t arrived) {
        if (result <= 0) {  // not a header, or a length of 0
            not_a_block();
            return false;
        }
        length = static_cast<std::size_t>(result);
        trace_block_header(ctx, parser.digits, result);
        room = storage(length, std::min(arrived, length));
        failed = room.empty();
        return !failed;
    };
    auto report_progress = [&] {
        if (show_progress) ctx.host.block_progress(count, length);
    };

    while (!ended && !failed) {
        switch (state) {
        case State::kSearch: {
            uint8_t* const at = local.data() + searched;
            const int32_t n = receive(at, std::min(kReceiveChunk, kHeaderSearchWindow - searched));
            if (n == kReceiveFailed) {
                failed = true;
                break;
            }
            if (n == kStreamEnded) {
                not_a_block();
                break;
            }
            const uint8_t* const end = at + n;
            seen = searched + static_cast<std::size_t>(n);
            const uint8_t* next = std::find(static_cast<const uint8_t*>(at), end, '#');
            if (holds_line_feed(at, next)) {
                not_a_block();
                break;
            }
            if (next == end) {
                searched += static_cast<std::size_t>(n);
                if (searched >= kHeaderSearchWindow) not_a_block();
                break;
            }
            ++next;
            const int32_t result = parse_after_hash(parser, next, end);
            if (result == kBlockHeaderMoreNeeded) {
                state = State::kHeader;
                break;
            }
            // The data that came with the header: the only bytes copied.
            const auto k = static_cast<std::size_t>(end - next);
            if (!start_block(result, k)) break;
            std::memcpy(room.data(), next, std::min(k, length));
            if (length > k) {
                count = k;
                state = State::kBody;
            } else {
                count = length;
                state = State::kTrailer;
                ended = ends_reply(ctx, next + length, end);
            }
            report_progress();
            break;
        }
        case State::kHeader: {
            uint8_t byte = 0;
            const int32_t n = receive(&byte, 1);
            if (n == kReceiveFailed) {
                failed = true;
                break;
            }
            if (n == kStreamEnded) {
                not_a_block();
                break;
            }
            if (n == 0) break;
            const int32_t result = parse_block_header(parser, byte);
            if (result == kBlockHeaderMoreNeeded) break;
            if (!start_block(result, 0)) break;
            count = 0;
            state = State::kBody;
            report_progress();
            break;
        }
        case State::kBody: {
            // Straight into the final storage, asking for all it has room for.
            room = storage(length, count + 1);
            if (room.empty()) {
                failed = true;
                break;
            }
            const int32_t n = receive(room.data() + count, std::min(length, room.size()) - count);
            if (n == kReceiveFailed) {
                failed = true;
                break;
            }
            if (n == kStreamEnded) {
                report_reply_error(ctx, kErrorShortBlock);
                failed = true;
                break;
            }
            count += static_cast<std::size_t>(n);
            if (n > 0) report_progress();
            if (count == length) state = State::kTrailer;
            break;
        }
        case State::kTrailer: {
            const int32_t n = receive(local.data(), std::min(kReceiveChunk, kTrailerWindow));
            if (n == kReceiveFailed) {
                failed = true;
                break;
            }
            // The data are whole: a reply that ends without its line feed still completes the block.
            ended = n == kStreamEnded || ends_reply(ctx, local.data(), local.data() + n);
            break;
        }
        }
    }
    block_count = static_cast<int32_t>(count);
    return failed ? 1 : 0;
}

// The socket's receive step, with the receiver state of one reader.
StreamReceive socket_stream(LinkContext& ctx, SocketReceiver& receiver) {
    return [&ctx, &receiver](uint8_t* into, std::size_t limit) { return socket_receive(ctx, receiver, into, limit); };
}

}  // namespace

uint16_t read_stream_line(LinkContext& ctx, const StreamReceive& receive, std::span<char> buffer,
                          int32_t& line_count) {
    line_count = 0;
    std::fill(buffer.begin(), buffer.end(), '\0');
    if (buffer.empty()) return 0;
    auto* const start = reinterpret_cast<uint8_t*>(buffer.data());
    std::size_t count = 0;
    int pieces = 0;
    uint16_t status = 0;
    while (count < buffer.size()) {
        uint8_t* const at = start + count;
        const int32_t n = receive(at, std::min(kReceiveChunk, buffer.size() - count));
        if (n == kReceiveFailed) {
            status = 1;
            break;
        }
        if (n == kStreamEnded) break;  // a line without its line feed keeps what came
        if (n > 0) ++pieces;
        uint8_t* const end = at + n;
        uint8_t* const line_feed = std::find(at, end, kLineFeed);
        if (line_feed != end) {
            // Whatever followed the line feed is no part of this reply.
            note_reply_end(ctx, line_feed + 1, end, pieces > 1);
            std::fill(line_feed + 1, end, 0);
            count += static_cast<std::size_t>(line_feed + 1 - at);
            break;
        }
        count += static_cast<std::size_t>(n);
    }
    line_count = static_cast<int32_t>(count);
    return status;
}

uint16_t read_stream_new_block(LinkContext& ctx, const StreamReceive& receive, std::vector<uint8_t>& block,
                               int32_t& count) {
    std::size_t size = 0;  // of the block as this read has sized it
    const BlockStorage grow = [&](std::size_t length, std::size_t needed) -> std::span<uint8_t> {
        const std::size_t whole = length + kNewBlockSpareRoom;
        if (size == 0 && whole > kMaxNewBlockSize) {
            // Refused at the header, before any data: no block of that size is ever made.
            allocate_new_block(ctx.host, whole, block);
            return {};
        }
        if (size == 0 || needed > size) {
            std::size_t next = std::max({needed, 2 * size, kFirstBlockPiece});
            if (next >= length) next = whole;
            if (!allocate_new_block(ctx.host, next, block)) return {};
            size = next;
        }
        return {block.data(), size};
    };
    if (read_block(ctx, receive, grow, true, count) != 0) {
        release_block(block);
        return 1;
    }
    block.resize(static_cast<std::size_t>(count));  // the spare room stays allocated
    return 0;
}

uint16_t read_stream_block_into(LinkContext& ctx, const StreamReceive& receive, std::span<uint8_t> buffer,
                                int32_t& count) {
    // A block must fit the caller's buffer whole: a cut block is no reply.
    const BlockStorage fit = [&](std::size_t length, std::size_t) -> std::span<uint8_t> {
        if (length <= buffer.size()) return buffer;
        report_reply_error(ctx, kErrorBlockTooLong);
        return {};
    };
    return read_block(ctx, receive, fit, false, count);
}

uint16_t socket_read_line(LinkContext& ctx, std::span<char> buffer) {
    SocketReceiver receiver;
    return read_stream_line(ctx, socket_stream(ctx, receiver), buffer, ctx.link.socket_count);
}

uint16_t socket_read_new_block(LinkContext& ctx, std::vector<uint8_t>& block) {
    SocketReceiver receiver;
    return read_stream_new_block(ctx, socket_stream(ctx, receiver), block, ctx.link.socket_count);
}

uint16_t socket_read_block_into(LinkContext& ctx, std::span<uint8_t> buffer) {
    SocketReceiver receiver;
    return read_stream_block_into(ctx, socket_stream(ctx, receiver), buffer, ctx.link.socket_count);
}

}  // namespace quelix
