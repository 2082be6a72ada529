/*
 * Gives each link kind one Transport entry: the protocols it serves, library start and release,
 * open and close, an optional report for a quiet open failure, the command send, three reply
 * readers and the text for a failure report. Callers choose an entry by protocol or by link kind
 * and call through it. The socket entry drains stray bytes before each command and sends the text
 * and its line feed as two sends. Socket and VISA readers first set kOpInputingString as the
 * operation code, so a failure report names the input step.
 */
#include "link/transports.h"

#include "link/adapter_transport.h"
#include "link/gpib_transport.h"
#include "link/link_control.h"
#include "link/link_messages.h"
#include "link/socket_readers.h"
#include "link/socket_transport.h"
#include "link/visa_transport.h"

#include <algorithm>

namespace quelix {

namespace {

std::span<const uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The unnamed uint16_t parameter is ignored. The operation code changes before each send so a
// failure report names the step that failed; if the text fails, the line feed is never sent.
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
    // Socket readers return a status, not a count, so this turns status 0 into the socket_count
    // they left and any failure into -1.
    ctx.link.operation_code = kOpInputingString;
    return reader(ctx, buffer) == 0 ? ctx.link.socket_count : -1;
}

// GPIB loads its driver on the first call and keeps it with the session.
void no_library(LinkContext&) {}

// A board that was found but could not be set up failed quietly; the capture
// still says why it ends.
void report_quiet_gpib_open_failure(LinkContext& ctx) {
    const LinkSession& link = ctx.link;
    // Reports only when a descriptor was obtained and its last status has the error bit set;
    // otherwise nothing is said.
    if (link.gpib_descriptor >= 0 && (link.ibsta & kIbstaErr) != 0) {
        report_link_failure(ctx, gpib_report_text(link.operation_code, link.iberr));
    }
}

constexpr uint16_t kGpibProtocols[] = {kProtocolGpib};
constexpr uint16_t kAdapterProtocols[] = {kProtocolAdapter};
constexpr uint16_t kSocketProtocols[] = {kProtocolTcp, kProtocolUdp};
constexpr uint16_t kVisaProtocols[] = {kProtocolUsb, kProtocolVxi11};

// GPIB has nothing to start or release, so both library hooks are no_library.
constexpr Transport kGpib{
    kLinkGpib,
    kGpibProtocols,
    no_library,
    no_library,
    open_gpib_board,
    close_gpib_board,
    report_quiet_gpib_open_failure,
    gpib_send_command,
    gpib_read_line,
    gpib_read_block_into,
    gpib_read_new_block,
    [](const LinkContext& ctx, int32_t code) { return gpib_report_text(ctx.link.operation_code, code); },
};

// No quiet-failure hook: open_socket reports its own failures.
constexpr Transport kSocket{
    kLinkSocket,
    kSocketProtocols,
    [](LinkContext& ctx) { start_winsock(ctx); },
    release_winsock,
    open_socket,
    close_socket,
    nullptr,
    socket_send_command,
    [](LinkContext& ctx, uint16_t, std::span<char> buffer) { return socket_result(ctx, socket_read_line, buffer); },
    [](LinkContext& ctx, uint16_t, std::span<uint8_t> buffer) {
        return socket_result(ctx, socket_read_block_into, buffer);
    },
    [](LinkContext& ctx, uint16_t, std::vector<uint8_t>& block) {
        // The template argument is spelled out because deduction from `block` would give a plain
        // vector, which conflicts with the reader's reference parameter.
        return socket_result<std::vector<uint8_t>&>(ctx, socket_read_new_block, block);
    },
    [](const LinkContext& ctx, int32_t code) {
        // The transport's code is narrowed to the uint16_t the socket report text takes.
        return socket_report_text(ctx.link.operation_code, static_cast<uint16_t>(code));
    },
};

constexpr Transport kVisa{
    kLinkVisa,
    kVisaProtocols,
    [](LinkContext& ctx) { start_visa(ctx); },
    release_visa,
    open_visa_session,
    close_visa_session,
    nullptr,
    [](LinkContext& ctx, uint16_t, std::string_view text) { return visa_send_command(ctx, text); },
    [](LinkContext& ctx, uint16_t, std::span<char> buffer) {
        // VISA readers already return a count or failure, so their result passes through
        // unchanged.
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

constexpr Transport kAdapter{
    kLinkAdapter,
    kAdapterProtocols,
    no_library,
    no_library,
    open_adapter,
    close_adapter,
    nullptr,
    adapter_send_command,
    adapter_read_line,
    adapter_read_block_into,
    adapter_read_new_block,
    [](const LinkContext& ctx, int32_t code) { return adapter_report_text(ctx.link.operation_code, code); },
};

// The order of the described ends: GPIB, then the socket, then VISA; the
// adapter after them.
constexpr Transport kTransports[] = {kGpib, kSocket, kVisa, kAdapter};

}  // namespace

std::span<const Transport> transports() { return kTransports; }

const Transport* transport_serving(uint16_t protocol) {
    for (const Transport& transport : kTransports) {
        // The first entry in table order whose protocol list holds the protocol wins.
        if (std::ranges::find(transport.protocols, protocol) != transport.protocols.end()) return &transport;
    }
    return nullptr;
}

const Transport& transport_for(uint16_t protocol) {
    const Transport* transport = transport_serving(protocol);
    // A protocol no entry lists falls back to VISA; that lookup cannot return null, because kVisa
    // is in the table.
    return transport != nullptr ? *transport : *transport_of_kind(kLinkVisa);
}

// A linear scan by link kind; it returns null when no entry has that kind.
const Transport* transport_of_kind(uint16_t link_kind) {
    for (const Transport& transport : kTransports) {
        if (transport.link_kind == link_kind) return &transport;
    }
    return nullptr;
}

}  // namespace quelix
