// VISA instrument sessions (USB, protocol 76; VXI-11, protocol 77): the slot
// the command layer and the link session call for every protocol that is
// neither GPIB nor a socket.
#pragma once

#include "link/link_context.h"

#include <climits>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quelix {

// The default resource manager, opened by start_visa and closed by
// release_visa. Returns a VISA status (negative for failure).
int32_t visa_open_default_rm(LinkContext& ctx);
void visa_close_default_rm(LinkContext& ctx);

// Opens the instrument session (starting VISA first); reports its own
// failures. 0 or 1.
uint16_t open_visa_session(LinkContext& ctx);
void close_visa_session(LinkContext& ctx);

// The open timeout given to viOpen, and the longest single event wait.
inline constexpr uint32_t kVisaOpenTimeoutMs = 20000;
inline constexpr uint32_t kVisaEventWaitMs = 10;
// The status of a wait the user aborted: the most negative 32-bit value.
inline constexpr int32_t kVisaAborted = INT32_MIN;

// One asynchronous transfer and its wait; a count of 0 moves nothing.
// visa_count receives the bytes moved. Returns a VISA status.
int32_t visa_write(LinkContext& ctx, const uint8_t* data, uint32_t count);
int32_t visa_read(LinkContext& ctx, uint8_t* buffer, uint32_t count);
// Waits for the job's completion event, 10 ms per pass with one pumped
// event between passes; the user's abort terminates the job and shows the
// USB or VXI-11 message.
int32_t visa_wait(LinkContext& ctx, uint32_t job);

// The VISA side of each command-layer operation. The layer stores code 0
// before every read; visa_send_command stores 1 and 4 itself.
uint16_t visa_send_command(LinkContext& ctx, std::string_view text);
int32_t visa_read_line(LinkContext& ctx, std::span<char> buffer);
int32_t visa_read_block_into(LinkContext& ctx, std::span<uint8_t> buffer);
int32_t visa_read_new_block(LinkContext& ctx, std::vector<uint8_t>& block);

}  // namespace quelix
