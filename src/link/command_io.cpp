#include "link/command_io.h"

#include "link/gpib_transport.h"
#include "link/link_messages.h"
#include "link/socket_readers.h"
#include "link/socket_transport.h"
#include "link/visa_transport.h"

namespace quelix {

namespace {

enum class Transport { kGpib, kSocket, kVisa };

Transport transport_for(uint16_t protocol) {
    if (protocol == kProtocolGpib) return Transport::kGpib;
    if (protocol == kProtocolTcp || protocol == kProtocolUdp) return Transport::kSocket;
    return Transport::kVisa;
}

std::span<const uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

uint16_t send_command(LinkContext& ctx, uint16_t address, std::string_view text) {
    if (text.empty()) return 0;
    switch (transport_for(ctx.settings.protocol)) {
    case Transport::kGpib:
        return gpib_send_command(ctx, address, text);
    case Transport::kVisa:
        return visa_send_command(ctx, text);
    case Transport::kSocket:
        break;
    }
    ctx.link.operation_code = kOpOutputingString;
    if (const uint16_t status = socket_send(ctx, as_bytes(text)); status != 0) return status;
    ctx.link.operation_code = kOpSendingEndMessage;
    return socket_send(ctx, as_bytes("\n"));
}

int32_t read_reply_line(LinkContext& ctx, uint16_t address, std::span<char> buffer) {
    if (buffer.empty()) return 0;
    int32_t count = 0;
    switch (transport_for(ctx.settings.protocol)) {
    case Transport::kGpib:
        count = gpib_read_line(ctx, address, buffer);
        break;
    case Transport::kVisa:
        ctx.link.operation_code = kOpInputingString;
        count = visa_read_line(ctx, buffer);
        break;
    case Transport::kSocket:
        ctx.link.operation_code = kOpInputingString;
        count = socket_read_line(ctx, buffer) == 0 ? ctx.link.socket_count : 0;
        break;
    }
    if (count > 0) --count;
    buffer[static_cast<std::size_t>(count)] = '\0';
    return count;
}

int32_t read_block_into(LinkContext& ctx, uint16_t address, std::span<uint8_t> buffer) {
    switch (transport_for(ctx.settings.protocol)) {
    case Transport::kGpib:
        return gpib_read_block_into(ctx, address, buffer);
    case Transport::kVisa:
        ctx.link.operation_code = kOpInputingString;
        return visa_read_block_into(ctx, buffer);
    case Transport::kSocket:
        break;
    }
    ctx.link.operation_code = kOpInputingString;
    return socket_read_block_or_line(ctx, buffer) == 0 ? ctx.link.socket_count : -1;
}

int32_t ibnyinput(LinkContext& ctx, uint16_t address, std::vector<uint8_t>& block) {
    switch (transport_for(ctx.settings.protocol)) {
    case Transport::kGpib:
        return gpib_read_new_block(ctx, address, block);
    case Transport::kVisa:
        ctx.link.operation_code = kOpInputingString;
        return visa_read_new_block(ctx, block);
    case Transport::kSocket:
        break;
    }
    ctx.link.operation_code = kOpInputingString;
    return socket_read_new_block(ctx, block) == 0 ? ctx.link.socket_count : -1;
}

}  // namespace quelix
