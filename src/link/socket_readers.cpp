#include "link/socket_readers.h"

#include "link/block_header.h"
#include "link/socket_transport.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace quelix {

namespace {

constexpr uint8_t kLineFeed = '\n';

// Where a reply ends at the first line feed of `piece`: the bytes up to and
// including it. What follows belongs to the next reply and is kept.
std::optional<std::size_t> end_at_line_feed(LinkSession& link, std::span<const uint8_t> piece) {
    const auto line_feed = std::find(piece.begin(), piece.end(), kLineFeed);
    if (line_feed == piece.end()) return std::nullopt;
    const auto used = static_cast<std::size_t>(line_feed - piece.begin()) + 1;
    keep_for_next_read(link, piece.subspan(used));
    return used;
}

// Feeds the bytes after a "#" to a freshly reset parser until it answers or
// the bytes run out; `next` is left after the last byte fed.
int32_t parse_after_hash(BlockHeaderParser& parser, const uint8_t*& next, const uint8_t* end) {
    parse_block_header(parser, 0, true);
    int32_t result = kBlockHeaderMoreNeeded;
    while (next < end && result == kBlockHeaderMoreNeeded) result = parse_block_header(parser, *next++);
    return result;
}

}  // namespace

uint16_t socket_read_line(LinkContext& ctx, std::span<char> buffer) {
    LinkSession& link = ctx.link;
    link.socket_count = 0;
    std::fill(buffer.begin(), buffer.end(), '\0');
    if (buffer.empty()) return 0;
    auto* const start = reinterpret_cast<uint8_t*>(buffer.data());
    SocketReceiver receiver;
    std::size_t count = 0;
    uint16_t status = 0;
    while (count < buffer.size()) {
        const int32_t n =
            socket_receive(ctx, receiver, start + count, std::min(kReceiveChunk, buffer.size() - count));
        if (n == kReceiveFailed) {
            status = 1;
            break;
        }
        const std::span<const uint8_t> piece(start + count, static_cast<std::size_t>(n));
        if (const auto used = end_at_line_feed(link, piece)) {
            // The kept bytes are the next reply's, not part of this line.
            std::fill(start + count + *used, start + count + piece.size(), 0);
            count += *used;
            break;
        }
        count += piece.size();
    }
    link.socket_count = static_cast<int32_t>(count);
    return status;
}

uint16_t socket_read_new_block(LinkContext& ctx, std::vector<uint8_t>& block) {
    enum class State { kSearch, kHeader, kBody, kTrailer };
    LinkSession& link = ctx.link;
    link.socket_count = 0;
    BlockHeaderParser parser;
    std::array<uint8_t, kHeaderSearchWindow> local{};
    SocketReceiver receiver;
    State state = State::kSearch;
    std::size_t count = 0;
    std::size_t length = 0;
    bool ended = false;
    bool failed = false;

    auto start_block = [&](int32_t result) {
        if (result == kNotABlockHeader) return false;
        length = static_cast<std::size_t>(result);
        return allocate_new_block(ctx.host, length + kNewBlockSpareRoom, block);
    };
    auto report_progress = [&] { ctx.host.block_progress(count, length); };
    auto skip_trailer = [&](std::span<const uint8_t> piece) {
        if (end_at_line_feed(link, piece)) ended = true;
    };

    while (!ended && !failed) {
        switch (state) {
        case State::kSearch: {
            uint8_t* const at = local.data() + count;
            const int32_t n =
                socket_receive(ctx, receiver, at, std::min(kReceiveChunk, kHeaderSearchWindow - count));
            if (n == kReceiveFailed) {
                failed = true;
                break;
            }
            const uint8_t* const end = at + n;
            const uint8_t* next = std::find(static_cast<const uint8_t*>(at), end, '#');
            if (next == end) {
                count += static_cast<std::size_t>(n);
                failed = count >= kHeaderSearchWindow;
                break;
            }
            ++next;
            const int32_t result = parse_after_hash(parser, next, end);
            if (result == kBlockHeaderMoreNeeded) {
                count += static_cast<std::size_t>(n);
                state = State::kHeader;
                break;
            }
            if (!start_block(result)) {
                failed = true;
                break;
            }
            // The data that came with the header: the only bytes copied.
            const auto k = static_cast<std::size_t>(end - next);
            std::memcpy(block.data(), next, std::min(k, length));
            if (length > k) {
                count = k;
                state = State::kBody;
            } else {
                count = length;
                state = State::kTrailer;
                skip_trailer({next + length, k - length});
            }
            report_progress();
            break;
        }
        case State::kHeader: {
            uint8_t byte = 0;
            const int32_t n = socket_receive(ctx, receiver, &byte, 1);
            if (n == kReceiveFailed) {
                failed = true;
                break;
            }
            if (n == 0) break;
            const int32_t result = parse_block_header(parser, byte);
            if (result == kBlockHeaderMoreNeeded) break;
            if (!start_block(result)) {
                failed = true;
                break;
            }
            count = 0;
            state = State::kBody;
            report_progress();
            break;
        }
        case State::kBody: {
            // Straight into the final block, asking for everything still missing.
            const int32_t n = socket_receive(ctx, receiver, block.data() + count, length - count);
            if (n == kReceiveFailed) {
                failed = true;
                break;
            }
            count += static_cast<std::size_t>(n);
            if (n > 0) report_progress();
            if (count == length) state = State::kTrailer;
            break;
        }
        case State::kTrailer: {
            const int32_t n =
                socket_receive(ctx, receiver, local.data(), std::min(kReceiveChunk, kTrailerWindow));
            if (n == kReceiveFailed) {
                failed = true;
                break;
            }
            skip_trailer({local.data(), static_cast<std::size_t>(n)});
            break;
        }
        }
    }
    link.socket_count = static_cast<int32_t>(count);
    if (failed) {
        release_block(block);
        return 1;
    }
    block.resize(length);  // the spare room stays allocated behind the data
    return 0;
}

uint16_t socket_read_block_or_line(LinkContext& ctx, std::span<uint8_t> buffer) {
    // kTrailer: after a block's data, only its line feed is looked for.
    enum class State { kLine, kHeader, kBody, kTrailer };
    LinkSession& link = ctx.link;
    link.socket_count = 0;
    if (buffer.empty()) return 0;
    const std::size_t size = buffer.size();
    uint8_t* const start = buffer.data();
    SocketReceiver receiver;
    BlockHeaderParser parser;
    State state = State::kLine;
    std::size_t count = 0;
    std::size_t length = 0;
    bool ended = false;
    bool failed = false;

    // A block must fit the caller's buffer whole: a cut block is no reply.
    auto start_block = [&](int32_t result) {
        length = static_cast<std::size_t>(result);
        failed = length > size;
        return !failed;
    };
    // Counts the piece up to its first line feed and ends the reply there.
    auto end_or_append = [&](std::span<const uint8_t> piece) {
        if (const auto used = end_at_line_feed(link, piece)) {
            count += *used;
            ended = true;
        } else {
            count += piece.size();
        }
    };
    // Examines n received bytes at start + count; returns how many bytes
    // after a block's data are still to be examined the same way.
    auto examine_piece = [&](std::size_t n) -> std::size_t {
        const uint8_t* const at = start + count;
        const uint8_t* const end = at + n;
        if (state == State::kTrailer) {
            end_or_append({at, n});
            return 0;
        }
        const uint8_t* const line_feed = std::find(at, end, kLineFeed);
        const uint8_t* next = std::find(at, line_feed, '#');
        if (next == line_feed) {  // a plain line, or part of one
            end_or_append({at, n});
            return 0;
        }
        ++next;
        const int32_t result = parse_after_hash(parser, next, end);
        if (result == kBlockHeaderMoreNeeded) {
            count += n;
            state = State::kHeader;
            return 0;
        }
        if (result == kNotABlockHeader) {
            end_or_append({at, n});
            return 0;
        }
        if (!start_block(result)) return 0;
        // Text before the "#" is dropped: the data starts the buffer.
        const auto k = static_cast<std::size_t>(end - next);
        std::memmove(start, next, k);
        if (length > k) {
            count = k;
            state = State::kBody;
            return 0;
        }
        count = length;
        state = State::kTrailer;
        return k - length;
    };

    while (count < size && !ended && !failed) {
        switch (state) {
        case State::kLine:
        case State::kTrailer: {
            const int32_t n =
                socket_receive(ctx, receiver, start + count, std::min(kReceiveChunk, size - count));
            if (n == kReceiveFailed) {
                failed = true;
                break;
            }
            std::size_t piece = static_cast<std::size_t>(n);
            while (piece > 0 && !ended && !failed) piece = examine_piece(piece);
            break;
        }
        case State::kHeader: {
            const int32_t n = socket_receive(ctx, receiver, start + count, 1);
            if (n == kReceiveFailed) {
                failed = true;
                break;
            }
            if (n == 0) break;
            const uint8_t byte = start[count];
            const int32_t result = parse_block_header(parser, byte);
            if (result == kBlockHeaderMoreNeeded) {
                ++count;
            } else if (result == kNotABlockHeader) {
                ++count;
                ended = byte == kLineFeed;
                state = State::kLine;
            } else if (start_block(result)) {
                count = 0;
                state = State::kBody;
            }
            break;
        }
        case State::kBody: {
            const int32_t n = socket_receive(ctx, receiver, start + count, length - count);
            if (n == kReceiveFailed) {
                failed = true;
                break;
            }
            count += static_cast<std::size_t>(n);
            if (count == length) state = State::kTrailer;
            break;
        }
        }
    }
    link.socket_count = static_cast<int32_t>(count);
    return failed ? 1 : 0;
}

}  // namespace quelix
