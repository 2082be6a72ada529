#include "link/socket_readers.h"

#include "link/block_header.h"
#include "link/link_messages.h"
#include "link/socket_transport.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace quelix {

namespace {

constexpr uint8_t kLineFeed = '\n';

// Where a block's data go once its length L is known: L bytes of storage,
// or null after the failure was reported.
using BlockStorage = std::function<uint8_t*(std::size_t length)>;

// Feeds the bytes after a "#" to a freshly reset parser until it answers or
// the bytes run out; `next` is left after the last byte fed.
int32_t parse_after_hash(BlockHeaderParser& parser, const uint8_t*& next, const uint8_t* end) {
    parse_block_header(parser, 0, true);
    int32_t result = kBlockHeaderMoreNeeded;
    while (next < end && result == kBlockHeaderMoreNeeded) result = parse_block_header(parser, *next++);
    return result;
}

bool holds_line_feed(const uint8_t* begin, const uint8_t* end) { return std::find(begin, end, kLineFeed) != end; }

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
    std::size_t count = 0;
    std::size_t length = 0;
    uint8_t* data = nullptr;
    bool ended = false;
    bool failed = false;

    auto not_a_block = [&] {
        report_reply_error(ctx, kErrorNotABlock);
        failed = true;
    };
    auto start_block = [&](int32_t result) {
        if (result <= 0) {  // not a header, or a length of 0
            not_a_block();
            return false;
        }
        length = static_cast<std::size_t>(result);
        data = storage(length);
        failed = data == nullptr;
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
            if (!start_block(result)) break;
            // The data that came with the header: the only bytes copied.
            const auto k = static_cast<std::size_t>(end - next);
            std::memcpy(data, next, std::min(k, length));
            if (length > k) {
                count = k;
                state = State::kBody;
            } else {
                count = length;
                state = State::kTrailer;
                ended = holds_line_feed(next + length, end);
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
            if (!start_block(result)) break;
            count = 0;
            state = State::kBody;
            report_progress();
            break;
        }
        case State::kBody: {
            // Straight into the final storage, asking for everything still missing.
            const int32_t n = receive(data + count, length - count);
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
            ended = n == kStreamEnded || holds_line_feed(local.data(), local.data() + n);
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

uint16_t read_stream_line(const StreamReceive& receive, std::span<char> buffer, int32_t& line_count) {
    line_count = 0;
    std::fill(buffer.begin(), buffer.end(), '\0');
    if (buffer.empty()) return 0;
    auto* const start = reinterpret_cast<uint8_t*>(buffer.data());
    std::size_t count = 0;
    uint16_t status = 0;
    while (count < buffer.size()) {
        uint8_t* const at = start + count;
        const int32_t n = receive(at, std::min(kReceiveChunk, buffer.size() - count));
        if (n == kReceiveFailed) {
            status = 1;
            break;
        }
        if (n == kStreamEnded) break;
        uint8_t* const end = at + n;
        uint8_t* const line_feed = std::find(at, end, kLineFeed);
        if (line_feed != end) {
            // Whatever followed the line feed is no part of this reply.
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
    const BlockStorage allocate = [&](std::size_t length) -> uint8_t* {
        return allocate_new_block(ctx.host, length + kNewBlockSpareRoom, block) ? block.data() : nullptr;
    };
    if (read_block(ctx, receive, allocate, true, count) != 0) {
        release_block(block);
        return 1;
    }
    block.resize(static_cast<std::size_t>(count));  // the spare room stays allocated
    return 0;
}

uint16_t read_stream_block_into(LinkContext& ctx, const StreamReceive& receive, std::span<uint8_t> buffer,
                                int32_t& count) {
    // A block must fit the caller's buffer whole: a cut block is no reply.
    const BlockStorage fit = [&](std::size_t length) -> uint8_t* {
        if (length <= buffer.size()) return buffer.data();
        report_reply_error(ctx, kErrorBlockTooLong);
        return nullptr;
    };
    return read_block(ctx, receive, fit, false, count);
}

uint16_t socket_read_line(LinkContext& ctx, std::span<char> buffer) {
    SocketReceiver receiver;
    return read_stream_line(socket_stream(ctx, receiver), buffer, ctx.link.socket_count);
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
