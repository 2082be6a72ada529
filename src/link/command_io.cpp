/*
 * Routes each link operation to the transport chosen by the protocol setting, and traces the
 * commands that go out and the replies that come back.
 */
#include "link/command_io.h"

#include "link/link_trace.h"
#include "link/transports.h"

#include <algorithm>

namespace quelix {

namespace {

// Limits the traced bytes to the buffer even when the count reported is larger.
std::span<const uint8_t> first_bytes(const void* data, int32_t count, std::size_t size) {
    return {static_cast<const uint8_t*>(data), std::min(static_cast<std::size_t>(count), size)};
}

}  // namespace

uint16_t send_command(LinkContext& ctx, uint16_t address, std::string_view text) {
    // An empty command is neither traced nor sent.
    if (text.empty()) return 0;
    trace_command(ctx, text);
    return transport_for(ctx.settings.protocol).send_command(ctx, address, text);
}

int32_t read_reply_line(LinkContext& ctx, uint16_t address, std::span<char> buffer) {
    // An empty buffer has no room for the terminating zero, so the transport is not called.
    if (buffer.empty()) return 0;
    int32_t count = transport_for(ctx.settings.protocol).read_line(ctx, address, buffer);
    if (count < 0) {
        buffer[0] = '\0';
        return -1;
    }
    // The trace shows the reply with its terminator, before it is dropped.
    trace_reply(ctx, "reply", first_bytes(buffer.data(), count, buffer.size()));
    // A reply "ABCD\n" has count 5, which becomes 4, and the zero byte then overwrites the line
    // feed.
    if (count > 0) --count;
    buffer[static_cast<std::size_t>(count)] = '\0';
    return count;
}

int32_t read_block_into(LinkContext& ctx, uint16_t address, std::span<uint8_t> buffer) {
    const int32_t count = transport_for(ctx.settings.protocol).read_block_into(ctx, address, buffer);
    // Failed reads are not traced; their failure has already been reported.
    if (count >= 0) trace_reply(ctx, "block", first_bytes(buffer.data(), count, buffer.size()));
    return count;
}

int32_t ibnyinput(LinkContext& ctx, uint16_t address, std::vector<uint8_t>& block) {
    const int32_t length = transport_for(ctx.settings.protocol).read_new_block(ctx, address, block);
    if (length >= 0) trace_reply(ctx, "block", first_bytes(block.data(), length, block.size()));
    return length;
}

}  // namespace quelix
