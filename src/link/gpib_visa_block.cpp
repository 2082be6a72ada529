/*
 * Reads a definite-length block through a caller-supplied ChunkRead. It reads "#" and the digit
 * count first, then that many length digits, checks each byte with BlockHeaderParser, and finally
 * reads the data. A failed read returns -1 with no second report, because the reader already
 * reported it. A malformed header is traced and reported as not a block.
 */
#include "link/gpib_visa_block.h"

#include "link/block_header.h"
#include "link/link_messages.h"
#include "link/link_trace.h"

#include <algorithm>

namespace quelix {

namespace {

// Returns -1 so that callers can pass this result straight back.
int32_t not_a_block(LinkContext& ctx, std::span<const uint8_t> seen) {
    trace_not_a_block(ctx, seen);
    report_reply_error(ctx, kErrorNotABlock);
    return -1;
}

}  // namespace

int32_t read_definite_length(LinkContext& ctx, const ChunkRead& read) {
    // "#", the digit count and at most nine length digits.
    uint8_t header[2 + 9] = {};
    const int32_t got = read(header, 2);
    if (got < 0) return -1;
    BlockHeaderParser parser;
    parse_block_header(parser, 0, true);
    // A short first read, a missing "#", or a count byte the parser rejects all fail here before
    // any length digit is read.
    if (got != 2 || header[0] != '#' || parse_block_header(parser, header[1]) != kBlockHeaderMoreNeeded) {
        return not_a_block(ctx, std::span(header, static_cast<std::size_t>(std::min(got, 2))));
    }
    // The parser has already accepted this byte, so digits lies from 1 to 9, which fits the nine
    // spare bytes of header.
    const int32_t digits = header[1] - '0';
    uint8_t* const length_digits = header + 2;
    const int32_t got_digits = read(length_digits, digits);
    if (got_digits < 0) return -1;
    // Only the bytes actually read are traced, even when fewer digits than expected arrived.
    const std::span<const uint8_t> seen(header, 2 + static_cast<std::size_t>(std::min(got_digits, digits)));
    if (got_digits != digits) return not_a_block(ctx, seen);
    int32_t length = kBlockHeaderMoreNeeded;
    // The loop stops as soon as the parser returns anything other than more-needed: a length after
    // the last digit, or an error on a non-digit.
    for (int32_t i = 0; i < digits && length == kBlockHeaderMoreNeeded; ++i) {
        length = parse_block_header(parser, length_digits[i]);
    }
    if (length <= 0) return not_a_block(ctx, seen);
    trace_block_header(ctx, digits, length);
    return length;
}

bool block_complete(LinkContext& ctx, uint64_t got, int32_t length) {
    if (got >= static_cast<uint64_t>(length)) return true;
    report_reply_error(ctx, kErrorShortBlock);
    return false;
}

int32_t read_block_into_buffer(LinkContext& ctx, const ChunkRead& read, std::span<uint8_t> buffer) {
    const int32_t length = read_definite_length(ctx, read);
    if (length < 0) return -1;
    const auto size = static_cast<int32_t>(std::min<std::size_t>(buffer.size(), INT32_MAX));
    if (length > size) {
        report_reply_error(ctx, kErrorBlockTooLong);
        return -1;
    }
    // Asks for the whole buffer rather than just length bytes, so the read ends at the reply's end
    // message, and block_complete then requires at least length bytes.
    const int32_t got = read(buffer.data(), size);
    if (got < 0 || !block_complete(ctx, static_cast<uint64_t>(got), length)) return -1;
    return length;
}

}  // namespace quelix
