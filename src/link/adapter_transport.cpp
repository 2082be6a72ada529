#include "link/adapter_transport.h"

#include "link/adapter_port.h"
#include "link/adapter_protocol.h"
#include "link/adapter_target.h"
#include "link/block_header.h"
#include "link/link_messages.h"
#include "link/link_trace.h"
#include "link/socket_readers.h"
#include "link/socket_transport.h"

#include <poll.h>

#include <array>
#include <chrono>
#include <cstdio>

namespace quelix {

namespace {

using Clock = std::chrono::steady_clock;

// No adapter talks this long in answer to "++ver".
constexpr std::size_t kMaxVersionLength = 256;

// Reports a failed step. After an abort or a time-out the analyser is told
// to drop the rest of its reply and what already came is dropped, so that
// the adapter is quiet for whatever comes next.
void report_step_failure(LinkContext& ctx, int32_t code) {
    ctx.link.adapter_error_code = code;
    if (code == kErrorTerminatedFromKeyboard || code == kErrorTerminatedOnTimeout) {
        adapter_write_now(ctx, kAdapterClearCommand);
        drain_adapter(ctx);
    }
    report_link_failure(ctx, adapter_report_text(ctx.link.operation_code, code));
}

uint16_t checked(LinkContext& ctx, int32_t code) {
    if (code == 0) return 0;
    report_step_failure(ctx, code);
    return 1;
}

// Passes over the adapter's input until `take` says stop (true) or `limit`
// has passed since `start`; every byte that arrives goes to `take`. 0, or
// the error code of an abort, a failed stream or, when `idle_limited`, the
// link's idle limit passing without a byte. `timed_out` tells whether
// `limit` ended it.
template <typename Take>
int32_t watch_input(LinkContext& ctx, Clock::duration limit, bool idle_limited, Take take, bool& timed_out) {
    const Clock::time_point start = Clock::now();
    Clock::time_point last_byte = start;
    std::array<uint8_t, 512> bytes;
    timed_out = false;
    while (true) {
        if (Clock::now() - start >= limit) {
            timed_out = true;
            return 0;
        }
        const AdapterPass pass = adapter_pass(ctx, POLLIN, idle_limited ? std::optional(last_byte) : std::nullopt);
        if (const int32_t code = adapter_pass_error(pass); code != 0) return code;
        const int32_t n = pass == AdapterPass::kReady ? adapter_read_now(ctx, bytes.data(), bytes.size()) : 0;
        if (n < 0) return -n;
        if (n > 0) last_byte = Clock::now();
        if (take(std::string_view(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(n)))) return 0;
    }
}

// Whatever the adapter still sends (stray bytes, answers of a program before
// us, complaints about commands it does not know) is dropped until it has
// been quiet for a while. Waiting for quiet is no wait for a byte: the idle
// limit does not end it.
int32_t settle_adapter(LinkContext& ctx) {
    Clock::time_point last = Clock::now();
    bool timed_out = false;
    return watch_input(
        ctx, kAdapterSettleLimit, false,
        [&last](std::string_view bytes) {
            if (!bytes.empty()) last = Clock::now();
            return Clock::now() - last >= kAdapterSettleQuiet;
        },
        timed_out);
}

// The answer to "++ver", without its line end; none in time is no adapter.
int32_t read_version(LinkContext& ctx, std::string& version) {
    std::string text;
    bool timed_out = false;
    bool ended = false;
    const int32_t code = watch_input(
        ctx, kAdapterVersionWait, true,
        [&](std::string_view bytes) {
            text += bytes;
            ended = text.find('\n') != std::string::npos;
            return ended || text.size() > kMaxVersionLength;
        },
        timed_out);
    if (code != 0) return code;
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (!ended || text.empty()) return kErrorTerminatedOnTimeout;
    version = text;
    return 0;
}

int32_t set_up_adapter(LinkContext& ctx) {
    LinkSession& link = ctx.link;
    link.adapter_version.clear();
    int32_t code = adapter_write(ctx, adapter_reset_commands());
    if (code == 0) code = settle_adapter(ctx);
    if (code == 0) code = adapter_write(ctx, adapter_setup_commands(ctx.settings.gpib_address));
    if (code == 0) code = read_version(ctx, link.adapter_version);
    if (code == 0) trace_adapter_version(ctx, link.adapter_version);
    if (code == 0) link.adapter_address = ctx.settings.gpib_address;
    return code;
}

uint16_t select_address(LinkContext& ctx, uint16_t address, uint16_t operation) {
    if (ctx.link.adapter_address == address) return 0;
    ctx.link.operation_code = operation;
    if (checked(ctx, adapter_write(ctx, adapter_address_command(address))) != 0) return 1;
    ctx.link.adapter_address = address;
    return 0;
}

// One reply, read over as many adapter reads as it takes.
struct AdapterRead {
    bool asked = false;    // a "++read" has gone out
    bool started = false;  // the reply has begun
    bool brought = false;  // the latest "++read" has brought bytes
    Clock::time_point since;      // of the latest "++read" or byte
    Clock::time_point last_byte;  // or of the first "++read": the idle limit counts from here
};

int32_t adapter_receive(LinkContext& ctx, AdapterRead& read, uint8_t* into, std::size_t limit) {
    if (!read.asked || Clock::now() - read.since >= kAdapterReadQuiet) {
        // The adapter has ended its read: at EOI, or because the analyser
        // kept it waiting. A read that brought nothing once the reply had
        // begun says the analyser has ended it; otherwise we ask again.
        if (read.asked && read.started && !read.brought) return kStreamEnded;
        if (checked(ctx, adapter_write(ctx, kAdapterReadCommand)) != 0) return kReceiveFailed;
        // Asking again is no progress: the idle limit keeps counting.
        if (!read.asked) read.last_byte = Clock::now();
        read.asked = true;
        read.brought = false;
        read.since = Clock::now();
    }
    const AdapterPass pass = adapter_pass(ctx, POLLIN, read.last_byte);
    if (pass == AdapterPass::kNothing) return 0;
    const int32_t n = pass == AdapterPass::kReady ? adapter_read_now(ctx, into, limit) : -adapter_pass_error(pass);
    if (n < 0) {
        report_step_failure(ctx, -n);
        return kReceiveFailed;
    }
    if (n > 0) {
        read.started = read.brought = true;
        read.since = read.last_byte = Clock::now();
    }
    return n;
}

// The reply's reads start with the analyser addressed to talk.
template <typename Reader>
int32_t read_reply(LinkContext& ctx, uint16_t address, Reader reader) {
    if (select_address(ctx, address, kOpSendingTalkAddress) != 0) return -1;
    ctx.link.operation_code = kOpInputingString;
    AdapterRead read;
    const StreamReceive receive = [&ctx, &read](uint8_t* into, std::size_t limit) {
        return adapter_receive(ctx, read, into, limit);
    };
    int32_t count = 0;
    return reader(receive, count) == 0 ? count : -1;
}

}  // namespace

uint16_t open_adapter(LinkContext& ctx) {
    LinkSession& link = ctx.link;
    if (link.adapter_handle >= 0) return 0;
    ctx.host.set_wait_cursor();
    link.operation_code = kOpConnectingSocket;
    const std::string& text = ctx.settings.adapter.target;
    int32_t code = kErrorTransferFailed;
    if (const std::optional<AdapterTarget> target = parse_adapter_target(text)) {
        code = connect_adapter(ctx, *target);
        link.operation_code = kOpTakingControl;
        if (code == 0) code = set_up_adapter(ctx);
    }
    ctx.host.restore_cursor();
    if (code == 0) return 0;
    link.adapter_error_code = code;
    disconnect_adapter(ctx);
    if (code == kErrorTerminatedFromKeyboard) report_link_failure(ctx, adapter_report_text(link.operation_code, code));
    else report_link_failure(ctx, adapter_open_failure_text(text));
    return 1;
}

void close_adapter(LinkContext& ctx) { disconnect_adapter(ctx); }

uint16_t adapter_send_command(LinkContext& ctx, uint16_t address, std::string_view text) {
    // The analyser only speaks when asked: what is still here belongs to
    // earlier replies.
    drain_adapter(ctx);
    if (select_address(ctx, address, kOpSendingListenAddress) != 0) return 1;
    ctx.link.operation_code = kOpOutputingString;
    return checked(ctx, adapter_write(ctx, adapter_data_line(text)));
}

int32_t adapter_read_line(LinkContext& ctx, uint16_t address, std::span<char> buffer) {
    return read_reply(ctx, address, [&](const StreamReceive& receive, int32_t& count) {
        return read_stream_line(ctx, receive, buffer, count);
    });
}

int32_t adapter_read_block_into(LinkContext& ctx, uint16_t address, std::span<uint8_t> buffer) {
    return read_reply(ctx, address, [&](const StreamReceive& receive, int32_t& count) {
        return read_stream_block_into(ctx, receive, buffer, count);
    });
}

int32_t adapter_read_new_block(LinkContext& ctx, uint16_t address, std::vector<uint8_t>& block) {
    const int32_t length = read_reply(ctx, address, [&](const StreamReceive& receive, int32_t& count) {
        return read_stream_new_block(ctx, receive, block, count);
    });
    if (length < 0) release_block(block);
    return length;
}

std::string adapter_report_text(uint16_t operation_code, int32_t error_code) {
    std::array<char, kLinkReportBufferSize> buffer{};
    std::snprintf(buffer.data(), buffer.size(),
                  "GPIB adapter error while %s\n%s\nEnsure that:\n(1) The GPIB adapter is connected to the VNA\n"
                  "(2) The VNA GPIB address is set correctly",
                  std::string(operation_phrase(operation_code)).c_str(),
                  std::string(link_error_text(error_code)).c_str());
    return buffer.data();
}

std::string adapter_open_failure_text(std::string_view target) {
    return "No GPIB adapter answers on " + std::string(target.empty() ? "(no address set)" : target);
}

}  // namespace quelix
