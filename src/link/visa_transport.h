// VISA instrument sessions (USB, protocol 76; VXI-11, protocol 77): the slot
// the command layer and the link session call for every protocol that is
// neither GPIB nor a socket.
#pragma once

#include "link/link_context.h"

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

// The VISA side of each command-layer operation. The layer stores code 0
// before every read; visa_send_command stores 1 and 4 itself.
uint16_t visa_send_command(LinkContext& ctx, std::string_view text);
int32_t visa_read_line(LinkContext& ctx, std::span<char> buffer);
int32_t visa_read_block_into(LinkContext& ctx, std::span<uint8_t> buffer);
int32_t visa_read_new_block(LinkContext& ctx, std::vector<uint8_t>& block);

}  // namespace quelix
