#include "link/transports.h"

#include "link/gpib_transport.h"
#include "link/link_messages.h"
#include "link/socket_readers.h"
#include "link/socket_transport.h"
#include "link/visa_transport.h"

namespace quelix {

namespace {

std::span<const uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

uint16_t socket_send_command(LinkContext& ctx, uint16_t, std::string_view text) {
    discard_stray_bytes(ctx);
    ctx.link.operation_code = kOpOutputingString;
    if (const uint16_t status = socket_send(ctx, as_bytes(text)); status != 0) return status;
    ctx.link.operation_code = kOpSendingEndMessage;
    return socket_send(ctx, as_bytes("\n"));
}

// The socket readers leave their count in socket_count.
template <typename Buffer>
int32_t socket_result(LinkContext& ctx, uint16_t (*reader)(LinkContext&, Buffer), Buffer buffer) {
    ctx.link.operation_code = kOpInputingString;
    return reader(ctx, buffer) == 0 ? ctx.link.socket_count : -1;
}

constexpr Transport kGpib{
    open_gpib_board,
    gpib_send_command,
    gpib_read_line,
    gpib_read_block_into,
    gpib_read_new_block,
    [](const LinkContext& ctx, int32_t code) { return gpib_report_text(ctx.link.operation_code, code); },
};

constexpr Transport kSocket{
    open_socket,
    socket_send_command,
    [](LinkContext& ctx, uint16_t, std::span<char> buffer) { return socket_result(ctx, socket_read_line, buffer); },
    [](LinkContext& ctx, uint16_t, std::span<uint8_t> buffer) {
        return socket_result(ctx, socket_read_block_into, buffer);
    },
    [](LinkContext& ctx, uint16_t, std::vector<uint8_t>& block) {
        return socket_result<std::vector<uint8_t>&>(ctx, socket_read_new_block, block);
    },
    [](const LinkContext& ctx, int32_t code) {
        return socket_report_text(ctx.link.operation_code, static_cast<uint16_t>(code));
    },
};

constexpr Transport kVisa{
    open_visa_session,
    [](LinkContext& ctx, uint16_t, std::string_view text) { return visa_send_command(ctx, text); },
    [](LinkContext& ctx, uint16_t, std::span<char> buffer) {
        ctx.link.operation_code = kOpInputingString;
        return visa_read_line(ctx, buffer);
    },
    [](LinkContext& ctx, uint16_t, std::span<uint8_t> buffer) {
        ctx.link.operation_code = kOpInputingString;
        return visa_read_block_into(ctx, buffer);
    },
    [](LinkContext& ctx, uint16_t, std::vector<uint8_t>& block) {
        ctx.link.operation_code = kOpInputingString;
        return visa_read_new_block(ctx, block);
    },
    [](const LinkContext& ctx, int32_t code) {
        return visa_report_text(ctx.settings.protocol, ctx.link.operation_code, static_cast<uint16_t>(code));
    },
};

}  // namespace

const Transport& transport_for(uint16_t protocol) {
    if (protocol == kProtocolGpib) return kGpib;
    if (protocol == kProtocolTcp || protocol == kProtocolUdp) return kSocket;
    return kVisa;
}

}  // namespace quelix
