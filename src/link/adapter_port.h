// The byte stream to a GPIB adapter, a TCP connection or a serial device:
// connecting, and the abortable waits, writes and reads the adapter
// protocol is built on. Nothing here reports; failures come back as the
// link's error codes for the adapter transport to report.
#pragma once

#include "link/adapter_target.h"
#include "link/link_context.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quelix {

inline constexpr std::chrono::milliseconds kAdapterPass{50};

enum class AdapterPass { kReady, kNothing, kAborted, kTimedOut, kFailed };

// One pass of a wait: the abort is looked at, the descriptor polled for up
// to 50 ms for `events`, one host event pumped. A wait that has gone on
// since `since` without progress times out once the link's idle limit (when
// one is set) has passed; without `since` it never does. An abort or a
// time-out is traced.
AdapterPass adapter_pass(LinkContext& ctx, short events,
                         std::optional<std::chrono::steady_clock::time_point> since);
// The error code of a pass that ends its wait (129, 128 or 131), else 0.
int32_t adapter_pass_error(AdapterPass pass);

// Opens the connection into adapter_handle; 0, or an error code (129 when
// the user aborted a connection in progress).
int32_t connect_adapter(LinkContext& ctx, const AdapterTarget& target);
void disconnect_adapter(LinkContext& ctx);

// Writes every byte, waiting in passes while the stream is full (the idle
// limit counts from the last byte taken); 0 or an error code.
int32_t adapter_write(LinkContext& ctx, std::string_view bytes);
// Writes what the stream takes at once, without waiting.
void adapter_write_now(LinkContext& ctx, std::string_view bytes);
// What has arrived, without waiting: the count (0 for nothing yet), or
// -error code when the stream has closed or failed.
int32_t adapter_read_now(LinkContext& ctx, uint8_t* into, std::size_t limit);
// Drops every byte that has arrived.
void drain_adapter(LinkContext& ctx);

}  // namespace quelix
