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
    if (status < 0) {
        report_link_failure(ctx, kTextCantLoadVisa);
        return status;
    }
    ctx.link.visa_rm_open = 1;
    return status;
}

void release_visa(LinkContext& ctx) {
    close_visa_session(ctx);
    if (ctx.link.visa_rm_open != 1) return;
    visa_close_default_rm(ctx);
    ctx.link.visa_rm_open = 0;
    std::this_thread::sleep_for(kVisaReleasePause);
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
    if (ctx.link.link_kind == kLinkVisa) start_visa(ctx);
    else if (ctx.link.link_kind == kLinkSocket) start_winsock(ctx);
}

void apply_interface_change(LinkContext& ctx, const Settings& before) {
    LinkSession& link = ctx.link;
    const Settings& now = ctx.settings;
    if (now.gpib_board != before.gpib_board) close_gpib_board(ctx);
    if (now.hs488_metres != 0 && now.hs488_metres != before.hs488_metres) link.hs488_use_flag = 1;
    const uint16_t previous_kind = link.link_kind;
    link_kind_for_protocol(now.protocol, link.link_kind);
    if (link.link_kind == previous_kind) return;
    switch (link.link_kind) {
    case kLinkGpib:
        release_visa(ctx);
        release_winsock(ctx);
        break;
    case kLinkVisa:
        release_winsock(ctx);
        start_visa(ctx);
        break;
    case kLinkSocket:
        release_visa(ctx);
        start_winsock(ctx);
        break;
    }
}

uint16_t open_capture_link(LinkContext& ctx) {
    LinkSession& link = ctx.link;
    // An abort belongs to the capture it interrupts.
    link.abort_request = 0;
    link.quiet_link_errors = 1;
    link.gpib_descriptor = -1;
    const uint16_t status = open_link(ctx);
    if (status == 0) link.quiet_link_errors = 0;
    // A board that was found but could not be set up failed quietly; the
    // capture still says why it ends.
    else if (ctx.settings.protocol == kProtocolGpib && link.gpib_descriptor >= 0 && (link.ibsta & kIbstaErr) != 0) {
        report_link_failure(ctx, gpib_report_text(link.operation_code, link.iberr));
    }
    return status;
}

void close_link(LinkContext& ctx) {
    trace_close(ctx);
    close_gpib_board(ctx);
    close_socket(ctx);
    close_visa_session(ctx);
}

void shut_down_link(LinkContext& ctx) {
    ctx.link.quiet_link_errors = 1;
    close_link(ctx);
    release_winsock(ctx);
    release_visa(ctx);
}

}  // namespace quelix
