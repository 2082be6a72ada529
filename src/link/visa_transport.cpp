#include "link/visa_transport.h"

#include "link/block_header.h"
#include "link/gpib_visa_block.h"
#include "link/link_control.h"
#include "link/link_messages.h"
#include "link/link_trace.h"
#include "link/visa_resource.h"

#include <algorithm>

namespace quelix {

namespace {

VisaApi& visa(LinkContext& ctx) { return ctx.link.visa_library.api(); }

// The attributes every session gets, in this order: nothing times out and
// reads end only at the instrument's END.
struct SessionAttribute {
    ViAttr attribute;
    ViAttrState value;
};
constexpr SessionAttribute kSessionAttributes[] = {
    {VI_ATTR_TMO_VALUE, VI_TMO_INFINITE},
    {VI_ATTR_TERMCHAR, '\n'},
    {VI_ATTR_TERMCHAR_EN, VI_FALSE},
    {VI_ATTR_SEND_END_EN, VI_FALSE},
};

// The session's timeout: none, unless a time limit asks for one.
ViAttrState attribute_value(const SessionAttribute& a, const LinkSession& link) {
    if (a.attribute != VI_ATTR_TMO_VALUE || link.idle_limit.count() == 0) return a.value;
    return static_cast<ViAttrState>(std::min<long long>(link.idle_limit.count(), VI_TMO_INFINITE - 1));
}

// A time limit shorter than the open timeout bounds the connection too.
uint32_t open_timeout(const LinkSession& link) {
    const long long limit = link.idle_limit.count();
    return limit > 0 && limit < kVisaOpenTimeoutMs ? static_cast<uint32_t>(limit) : kVisaOpenTimeoutMs;
}

// An event's return count; some libraries write it as 64 bits.
uint32_t return_count(VisaApi& api, ViEvent event) {
    uint64_t count = 0;
    api.viGetAttribute(event, VI_ATTR_RET_COUNT_32, &count);
    return static_cast<uint32_t>(count);
}

// The job's own status: a job can complete with an error.
ViStatus job_status(VisaApi& api, ViEvent event) {
    ViStatus status = VI_SUCCESS;
    api.viGetAttribute(event, VI_ATTR_STATUS, &status);
    return status;
}

// Reported like an aborted wait, with what went wrong as its second line.
void report_transfer_error(LinkContext& ctx, ViStatus status) {
    int32_t code = kErrorTransferFailed;
    if (status == VI_ERROR_CONN_LOST) {
        code = kErrorConnectionClosed;
    } else if (status == VI_ERROR_TMO) {
        // Only a time limit gives the session a timeout.
        code = kErrorTerminatedOnTimeout;
        trace_wait_end(ctx, code);
    }
    ctx.link.visa_error_code = static_cast<uint16_t>(code);
    report_visa_error(ctx);
}

int32_t transfer(LinkContext& ctx, bool write, uint8_t* buffer, uint32_t count) {
    if (count == 0) return VI_SUCCESS;
    VisaApi& api = visa(ctx);
    const ViSession vi = ctx.link.visa_session;
    api.viEnableEvent(vi, VI_EVENT_IO_COMPLETION, VI_QUEUE, VI_NULL);
    ViJobId job = 0;
    ViStatus status = write ? api.viWriteAsync(vi, buffer, count, &job) : api.viReadAsync(vi, buffer, count, &job);
    if (status >= 0) status = visa_wait(ctx, job);
    else report_transfer_error(ctx, status);
    api.viDisableEvent(vi, VI_EVENT_IO_COMPLETION, VI_QUEUE);
    return status;
}

// A read inside a reply: the bytes it brought, or -1 when it failed.
ChunkRead chunk_reader(LinkContext& ctx) {
    return [&ctx](uint8_t* into, int32_t count) {
        return visa_read(ctx, into, static_cast<uint32_t>(count)) >= 0 ? static_cast<int32_t>(ctx.link.visa_count) : -1;
    };
}

}  // namespace

int32_t visa_open_default_rm(LinkContext& ctx) { return visa(ctx).viOpenDefaultRM(&ctx.link.visa_rm); }

void visa_close_default_rm(LinkContext& ctx) { visa(ctx).viClose(ctx.link.visa_rm); }

uint16_t open_visa_session(LinkContext& ctx) {
    LinkSession& link = ctx.link;
    if (start_visa(ctx) >= 0) {
        VisaApi& api = visa(ctx);
        const std::string resource = visa_resource_string(ctx.settings);
        const ViStatus status =
            api.viOpen(link.visa_rm, resource.c_str(), VI_NO_LOCK, open_timeout(link), &link.visa_session);
        if (status < 0) {
            // The library's own description is not shown; the fixed text is.
            char description[kVisaStatusDescSize] = {};
            api.viStatusDesc(link.visa_rm, status, description);
            report_link_failure(ctx, kTextCantOpenVisaConnection);
        } else {
            link.visa_session_open = 1;
            const bool all_set = std::all_of(std::begin(kSessionAttributes), std::end(kSessionAttributes),
                                             [&](const SessionAttribute& a) {
                                                 return api.viSetAttribute(link.visa_session, a.attribute,
                                                                           attribute_value(a, link)) >= 0;
                                             });
            if (all_set) return 0;
            report_link_failure(ctx, kTextCantOpenVisaConnection);
        }
    }
    close_visa_session(ctx);
    return 1;
}

void close_visa_session(LinkContext& ctx) {
    if (ctx.link.visa_session_open != 1) return;
    visa(ctx).viClose(ctx.link.visa_session);
    ctx.link.visa_session_open = 0;
}

int32_t visa_write(LinkContext& ctx, const uint8_t* data, uint32_t count) {
    return transfer(ctx, true, const_cast<uint8_t*>(data), count);
}

int32_t visa_read(LinkContext& ctx, uint8_t* buffer, uint32_t count) { return transfer(ctx, false, buffer, count); }

int32_t visa_wait(LinkContext& ctx, uint32_t job) {
    LinkSession& link = ctx.link;
    VisaApi& api = visa(ctx);
    link.visa_count = 0;
    link.visa_error_code = 0;
    link.link_wait = 1;
    int32_t result = VI_SUCCESS;
    bool aborted = false;
    while (true) {
        // Looked at before every event wait, so an abort made while an
        // earlier transfer completed is not lost.
        if (link.abort_request == 1) {
            aborted = true;
            break;
        }
        ViEvent event = 0;
        const ViStatus status =
            api.viWaitOnEvent(link.visa_session, VI_ALL_ENABLED_EVENTS, kVisaEventWaitMs, nullptr, &event);
        if (status == VI_SUCCESS || status == VI_SUCCESS_QUEUE_NEMPTY) {
            link.visa_count += return_count(api, event);
            const ViStatus job_result = job_status(api, event);
            api.viClose(event);
            if (status == VI_SUCCESS || job_result < 0) {
                // A job that ended in an error is no success, whatever it moved.
                result = job_result < 0 ? job_result : status;
                break;
            }
        } else if (status != VI_ERROR_TMO) {
            if (event != 0) api.viClose(event);
            result = status;
            break;
        }
        ctx.host.pump_one_message();
    }
    link.link_wait = 0;
    if (aborted) {
        api.viTerminate(link.visa_session, 0, job);
        trace_wait_end(ctx, kErrorTerminatedFromKeyboard);
        link.visa_error_code = kErrorTerminatedFromKeyboard;
        result = kVisaAborted;
        report_visa_error(ctx);
    } else if (result < 0) {
        report_transfer_error(ctx, result);
    }
    return result;
}

uint16_t visa_send_command(LinkContext& ctx, std::string_view text) {
    LinkSession& link = ctx.link;
    link.operation_code = kOpOutputingString;
    if (visa_write(ctx, reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size())) < 0) {
        return 1;
    }
    link.operation_code = kOpSendingEndMessage;
    VisaApi& api = visa(ctx);
    api.viSetAttribute(link.visa_session, VI_ATTR_SEND_END_EN, VI_TRUE);
    const uint8_t line_feed = '\n';
    const int32_t status = visa_write(ctx, &line_feed, 1);
    api.viSetAttribute(link.visa_session, VI_ATTR_SEND_END_EN, VI_FALSE);
    return status < 0 ? 1 : 0;
}

int32_t visa_read_line(LinkContext& ctx, std::span<char> buffer) {
    ctx.link.visa_count = 0;
    const uint32_t size = static_cast<uint32_t>(std::min<std::size_t>(buffer.size(), INT32_MAX));
    if (visa_read(ctx, reinterpret_cast<uint8_t*>(buffer.data()), size) < 0) return -1;
    return static_cast<int32_t>(std::min(ctx.link.visa_count, size));
}

int32_t visa_read_block_into(LinkContext& ctx, std::span<uint8_t> buffer) {
    const int32_t length = read_block_into_buffer(ctx, chunk_reader(ctx), buffer);
    if (length >= 0) ctx.link.visa_count = static_cast<uint32_t>(length);
    return length;
}

int32_t visa_read_new_block(LinkContext& ctx, std::vector<uint8_t>& block) {
    // Every failure leaves no block; a success may reuse the caller's storage.
    const int32_t length = read_definite_length(ctx, chunk_reader(ctx));
    if (length < 0) {
        release_block(block);
        return -1;
    }
    // Twice the length: the one read also takes the reply's terminator.
    const uint64_t room = 2 * static_cast<uint64_t>(length);
    if (!allocate_new_block(ctx.host, room + kNewBlockSpareRoom, block)) return -1;
    ctx.host.block_progress(0, static_cast<uint64_t>(length));
    if (visa_read(ctx, block.data(), static_cast<uint32_t>(room)) < 0 ||
        !block_complete(ctx, ctx.link.visa_count, length)) {
        release_block(block);
        return -1;
    }
    ctx.link.visa_count = static_cast<uint32_t>(length);
    ctx.host.block_progress(static_cast<uint64_t>(length), static_cast<uint64_t>(length));
    return length;
}

}  // namespace quelix
