#include "link/gpib_transport.h"

#include "link/block_header.h"
#include "link/gpib_timeout.h"
#include "link/gpib_visa_block.h"
#include "link/link_control.h"
#include "link/link_messages.h"
#include "link/link_trace.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>

namespace quelix {

namespace {

int ud(const LinkContext& ctx) { return ctx.link.gpib_descriptor; }

// After every driver call: the link's copies of status, error and count.
void refresh(LinkContext& ctx) {
    const GpibDriver& driver = ctx.link.gpib_driver;
    ctx.link.ibsta = driver.ibsta();
    ctx.link.iberr = driver.iberr();
    ctx.link.ibcntl = driver.ibcntl();
}

struct ConfigurationStep {
    uint16_t code;
    int (*call)(GpibDriver& driver, int ud, int timeout);
};

// The board set-up of open_gpib_board, in order. The driver timeout is off
// (code 0) unless a time limit asks for one.
constexpr ConfigurationStep kConfiguration[] = {
    {kOpSettingBoardAddress, [](GpibDriver& d, int u, int) { return d.ibpad(u, 0); }},
    {kOpSettingNoSecondaryAddress, [](GpibDriver& d, int u, int) { return d.ibsad(u, 0); }},
    {kOpSettingTimeout, [](GpibDriver& d, int u, int timeout) { return d.ibtmo(u, timeout); }},
    {kOpSettingNoAutoEos, [](GpibDriver& d, int u, int) { return d.ibeos(u, 0); }},
    {kOpDisablingAutoEoi, [](GpibDriver& d, int u, int) { return d.ibeot(u, 0); }},
    {kOpSettingSlowTiming, [](GpibDriver& d, int u, int) { return d.ibconfig(u, kIbcTiming, 1); }},
    {kOpTakingControl, [](GpibDriver& d, int u, int) { return d.ibrsc(u, 1); }},
    {kOpSendingInterfaceClear, [](GpibDriver& d, int u, int) { return d.ibsic(u); }},
    {kOpDisablingAutopoll, [](GpibDriver& d, int u, int) { return d.ibconfig(u, kIbcAutopoll, 0); }},
    {kOpSettingRemoteEnableTrue, [](GpibDriver& d, int u, int) { return d.ibsre(u, 1); }},
};

// Under a time limit the driver's timeout covers one read, so a block's data
// come in pieces of this size: a long block that keeps arriving never runs
// out of time.
constexpr int32_t kTimedReadPiece = 64 * 1024;

uint16_t address_analyser(LinkContext& ctx, uint16_t code, uint8_t first, uint8_t second) {
    LinkSession& link = ctx.link;
    link.operation_code = code;
    uint8_t bytes[6] = {kGpibUnlisten, kGpibUntalk};
    int count = 2;
    if (link.hs488_use_flag == 1) {
        bytes[count++] = kGpibHs488Enable;
        bytes[count++] = static_cast<uint8_t>(kGpibHs488Configure + ctx.settings.hs488_metres);
        link.hs488_use_flag = 0;
    }
    bytes[count++] = first;
    bytes[count++] = second;
    link.gpib_driver.ibcmda(ud(ctx), bytes, count);
    refresh(ctx);
    return gpib_wait(ctx, count);
}

// A block's data: one read, or pieces under a time limit until the block is
// in or the analyser ends its reply early. ibcntl receives the bytes read.
uint16_t read_block_data(LinkContext& ctx, uint8_t* into, int32_t length) {
    if (ctx.link.idle_limit.count() == 0) return gpib_read(ctx, into, length);
    int32_t got = 0;
    while (got < length) {
        const int32_t ask = std::min(kTimedReadPiece, length - got);
        if (gpib_read(ctx, into + got, ask) != 0) return 1;
        const int32_t moved = std::clamp(ctx.link.ibcntl, 0, ask);
        got += moved;
        if (moved < ask) break;
        ctx.host.block_progress(static_cast<uint64_t>(got), static_cast<uint64_t>(length));
    }
    ctx.link.ibcntl = got;
    return 0;
}

// A read inside a reply: the bytes it brought, or -1 when it failed.
ChunkRead chunk_reader(LinkContext& ctx) {
    return [&ctx](uint8_t* into, int32_t count) { return gpib_read(ctx, into, count) == 0 ? ctx.link.ibcntl : -1; };
}

}  // namespace

uint16_t check_gpib(LinkContext& ctx) {
    LinkSession& link = ctx.link;
    if ((link.ibsta & kIbstaErr) == 0) return 0;
    if (link.quiet_link_errors == 1) return 1;
    // Composed first: configuring the board again changes the codes.
    const std::string message = gpib_report_text(link.operation_code, link.iberr);
    if (link.opening_link == 0) {
        // The failed step keeps its own codes and count for its caller, and
        // a later report names the step, not the last one of the set-up.
        const uint16_t operation = link.operation_code;
        const int32_t status = link.ibsta, error = link.iberr, count = link.ibcntl;
        open_link(ctx);
        link.operation_code = operation;
        link.ibsta = status;
        link.iberr = error;
        link.ibcntl = count;
    }
    report_link_failure(ctx, message);
    return 1;
}

uint16_t open_gpib_board(LinkContext& ctx) {
    LinkSession& link = ctx.link;
    if (link.gpib_descriptor < 0) {
        char name[kGpibBoardNameSize];
        std::snprintf(name, sizeof name, "GPIB%d", ctx.settings.gpib_board);
        const int found = link.gpib_driver.ibfindA(name);
        refresh(ctx);
        link.gpib_descriptor = found < 0 || found > INT16_MAX ? -1 : static_cast<int16_t>(found);
        if (link.gpib_descriptor < 0) {
            report_link_failure(ctx, kTextCantFindGpibBoard);
            return 1;
        }
    }
    const int timeout = gpib_timeout_code(link.idle_limit);
    for (const ConfigurationStep& step : kConfiguration) {
        link.operation_code = step.code;
        step.call(link.gpib_driver, ud(ctx), timeout);
        refresh(ctx);
        if (check_gpib(ctx) != 0) return 1;
    }
    // Interrupts and DMA: helpful where the board has them, harmless where not.
    link.gpib_driver.ibconfig(ud(ctx), kIbcIrq, 1);
    link.gpib_driver.ibdma(ud(ctx), 1);
    refresh(ctx);
    return 0;
}

void close_gpib_board(LinkContext& ctx) {
    if (ctx.link.gpib_descriptor != -1) {
        ctx.link.gpib_driver.ibonl(ud(ctx), 0);
        refresh(ctx);
    }
    ctx.link.gpib_descriptor = -1;
}

uint16_t gpib_address_listener(LinkContext& ctx, uint16_t address) {
    return address_analyser(ctx, kOpSendingListenAddress, static_cast<uint8_t>(kGpibListenAddress + address),
                            kGpibTalkAddress);
}

uint16_t gpib_address_talker(LinkContext& ctx, uint16_t address) {
    return address_analyser(ctx, kOpSendingTalkAddress, static_cast<uint8_t>(kGpibTalkAddress + address),
                            kGpibListenAddress);
}

uint16_t gpib_write(LinkContext& ctx, const uint8_t* data, int32_t count) {
    ctx.link.gpib_driver.ibwrta(ud(ctx), data, count);
    refresh(ctx);
    return gpib_wait(ctx, count);
}

uint16_t gpib_read(LinkContext& ctx, uint8_t* buffer, int32_t count) {
    ctx.link.gpib_driver.ibrda(ud(ctx), buffer, count);
    refresh(ctx);
    return gpib_wait(ctx, 0);
}

uint16_t gpib_wait(LinkContext& ctx, int32_t expected) {
    LinkSession& link = ctx.link;
    link.link_wait = 1;
    // The driver's own timeout ends the operation; should a driver not apply
    // it to asynchronous calls, the wait ends it a little later, so that the
    // two never race for a driver that does.
    constexpr std::chrono::milliseconds kDriverTimeoutFirst{250};
    const std::chrono::microseconds limit = gpib_wait_limit(link.idle_limit);
    const auto started = std::chrono::steady_clock::now();
    int32_t stopped = 0;
    while (true) {
        // Looked at before every poll, so an abort made while an earlier
        // transfer completed is not lost.
        if (link.abort_request == 1) {
            stopped = kErrorTerminatedFromKeyboard;
            break;
        }
        link.gpib_driver.ibwait(ud(ctx), 0);
        refresh(ctx);
        // A driver that answers the poll with an error will not complete.
        if ((link.ibsta & (kIbstaCmpl | kIbstaErr)) != 0) break;
        if (limit.count() > 0 && std::chrono::steady_clock::now() - started >= limit + kDriverTimeoutFirst) {
            stopped = kErrorTerminatedOnTimeout;
            break;
        }
        ctx.host.pump_one_message();
    }
    link.link_wait = 0;
    if (stopped != 0) {
        link.gpib_driver.ibstop(ud(ctx));
        refresh(ctx);
    } else if ((link.ibsta & (kIbstaErr | kIbstaTimo)) == (kIbstaErr | kIbstaTimo)) {
        // The driver's own timeout ended the operation.
        stopped = kErrorTerminatedOnTimeout;
    }
    if (stopped != 0) {
        link.iberr = stopped;
        link.ibsta |= kIbstaErr;
        trace_wait_end(ctx, stopped);
        check_gpib(ctx);
        return 1;
    }
    if (expected > 1) {
        link.gpib_driver.ibwait(ud(ctx), 0);
        refresh(ctx);
        if (link.ibcntl == expected) {
            check_gpib(ctx);
            return 0;
        }
        link.ibsta |= kIbstaErr;
        if (link.iberr == 0) link.iberr = kErrorNotAllBytesTransmitted;
        check_gpib(ctx);
        return 1;
    }
    if (expected == 1 && link.iberr == kIberrNoListeners) {
        link.ibsta |= kIbstaErr;
        check_gpib(ctx);
        return 1;
    }
    // A read the driver ended with an error fails: its bytes may be cut, and
    // after the interface clear of the report the analyser no longer talks.
    const uint16_t failed = check_gpib(ctx);
    return expected == 0 ? failed : 0;
}

uint16_t gpib_send_command(LinkContext& ctx, uint16_t address, std::string_view text) {
    LinkSession& link = ctx.link;
    if (const uint16_t status = gpib_address_listener(ctx, address); status != 0) return status;
    link.gpib_driver.ibeot(ud(ctx), 0);
    refresh(ctx);
    link.operation_code = kOpOutputingString;
    // A text that did not all go out has been reported; its line feed would
    // only turn the failed command into a complete one.
    if (gpib_write(ctx, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size())) != 0) {
        return 1;
    }
    link.gpib_driver.ibeot(ud(ctx), 1);
    refresh(ctx);
    link.operation_code = kOpSendingEndMessage;
    const uint8_t line_feed = '\n';
    return gpib_write(ctx, &line_feed, 1);
}

int32_t gpib_read_line(LinkContext& ctx, uint16_t address, std::span<char> buffer) {
    if (gpib_address_talker(ctx, address) != 0) return -1;
    ctx.link.operation_code = kOpInputingString;
    const int32_t size = static_cast<int32_t>(std::min<std::size_t>(buffer.size(), INT32_MAX));
    if (gpib_read(ctx, reinterpret_cast<uint8_t*>(buffer.data()), size) != 0) return -1;
    return std::clamp(ctx.link.ibcntl, 0, size);
}

int32_t gpib_read_block_into(LinkContext& ctx, uint16_t address, std::span<uint8_t> buffer) {
    if (gpib_address_talker(ctx, address) != 0) return -1;
    ctx.link.operation_code = kOpInputingString;
    const int32_t length = read_block_into_buffer(ctx, chunk_reader(ctx), buffer);
    if (length >= 0) ctx.link.ibcntl = length;
    return length;
}

int32_t gpib_read_new_block(LinkContext& ctx, uint16_t address, std::vector<uint8_t>& block) {
    // Every failure leaves no block; a success may reuse the caller's storage.
    int32_t length = -1;
    if (gpib_address_talker(ctx, address) == 0) {
        ctx.link.operation_code = kOpInputingString;
        length = read_definite_length(ctx, chunk_reader(ctx));
    }
    if (length < 0) {
        release_block(block);
        return -1;
    }
    if (!allocate_new_block(ctx.host, static_cast<std::size_t>(length) + kNewBlockSpareRoom, block)) return -1;
    ctx.host.block_progress(0, static_cast<uint64_t>(length));
    if (read_block_data(ctx, block.data(), length) != 0 ||
        !block_complete(ctx, static_cast<uint64_t>(std::max(ctx.link.ibcntl, 0)), length)) {
        release_block(block);
        return -1;
    }
    ctx.link.ibcntl = length;
    ctx.host.block_progress(static_cast<uint64_t>(length), static_cast<uint64_t>(length));
    uint8_t terminator[kGpibTerminatorScratch];
    if (gpib_read(ctx, terminator, sizeof terminator) != 0) {
        release_block(block);
        return -1;
    }
    ctx.link.ibcntl = length;
    return length;
}

}  // namespace quelix
