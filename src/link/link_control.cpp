/*
 * Runs the link's life through the transport table: starting and releasing each link kind's
 * library, opening one connection per capture, closing it, and applying Interface dialog changes.
 * The socket and VISA libraries exclude each other, because starting one releases the other first.
 * The LinkSession flags record what is held, so a repeated start returns at once.
 */
#include "link/link_control.h"

#include "link/gpib_transport.h"
#include "link/link_messages.h"
#include "link/link_trace.h"
#include "link/socket_transport.h"
#include "link/transports.h"
#include "link/visa_transport.h"

#include <thread>

namespace quelix {

uint16_t start_winsock(LinkContext& ctx) {
    // Already started, so VISA is not released a second time.
    if (ctx.link.winsock_started == 1) return 0;
    release_visa(ctx);
    ctx.link.winsock_started = 1;
    return 0;
}

void release_winsock(LinkContext& ctx) {
    close_socket(ctx);
    ctx.link.winsock_started = 0;
}

int32_t start_visa(LinkContext& ctx) {
    if (ctx.link.visa_rm_open == 1) return 0;
    release_winsock(ctx);
    const int32_t status = visa_open_default_rm(ctx);
    // On failure the flag stays 0, so the next start tries the resource manager again.
    if (status < 0) {
        report_link_failure(ctx, kTextCantLoadVisa);
        return status;
    }
    ctx.link.visa_rm_open = 1;
    return status;
}

void release_visa(LinkContext& ctx) {
    close_visa_session(ctx);
    // The session is closed even when the resource manager is not open; only an open manager is
    // closed and followed by the pause.
    if (ctx.link.visa_rm_open != 1) return;
    visa_close_default_rm(ctx);
    ctx.link.visa_rm_open = 0;
    std::this_thread::sleep_for(kVisaReleasePause);
}

void link_kind_for_protocol(uint16_t protocol, uint16_t& link_kind) {
    if (const Transport* transport = transport_serving(protocol)) link_kind = transport->link_kind;
}

uint16_t open_link(LinkContext& ctx) {
    ctx.link.opening_link = 1;
    trace_open(ctx);
    const uint16_t status = transport_for(ctx.settings.protocol).open(ctx);
    trace_open_result(ctx, status);
    ctx.link.opening_link = 0;
    return status;
}

void prepare_link_library(LinkContext& ctx) {
    if (const Transport* transport = transport_of_kind(ctx.link.link_kind)) transport->start_library(ctx);
}

void apply_interface_change(LinkContext& ctx, const Settings& before) {
    LinkSession& link = ctx.link;
    const Settings& now = ctx.settings;
    if (now.gpib_board != before.gpib_board) close_gpib_board(ctx);
    if (now.hs488_metres != 0 && now.hs488_metres != before.hs488_metres) link.hs488_use_flag = 1;
    const uint16_t previous_kind = link.link_kind;
    link_kind_for_protocol(now.protocol, link.link_kind);
    // Same kind as before, so the library already prepared is kept.
    if (link.link_kind == previous_kind) return;
    // At most one library is prepared: every other kind's goes first.
    const Transport* now_kind = transport_of_kind(link.link_kind);
    for (const Transport& other : transports()) {
        if (&other != now_kind) other.release_library(ctx);
    }
    if (now_kind != nullptr) now_kind->start_library(ctx);
}

uint16_t open_capture_link(LinkContext& ctx) {
    LinkSession& link = ctx.link;
    // An abort belongs to the capture it interrupts.
    link.abort_request = 0;
    // Failures stay quiet while the link opens. On success they speak again; on failure the flag
    // stays set and the transport's own quiet-failure report runs instead, when it has one.
    link.quiet_link_errors = 1;
    link.gpib_descriptor = -1;
    const uint16_t status = open_link(ctx);
    if (status == 0) {
        link.quiet_link_errors = 0;
    } else if (const auto report = transport_for(ctx.settings.protocol).report_quiet_open_failure) {
        report(ctx);
    }
    return status;
}

void close_link(LinkContext& ctx) {
    trace_close(ctx);
    for (const Transport& transport : transports()) transport.close(ctx);
}

void shut_down_link(LinkContext& ctx) {
    // Set first, so that failures while closing and releasing are not reported.
    ctx.link.quiet_link_errors = 1;
    close_link(ctx);
    for (const Transport& transport : transports()) transport.release_library(ctx);
}

}  // namespace quelix
