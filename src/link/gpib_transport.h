// GPIB through an NI-488.2 board: the slot the command layer and the link
// session call for protocol 73.
#pragma once

#include "link/link_context.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quelix {

// Finds and configures the board; reports its own failures. 0 or 1.
uint16_t open_gpib_board(LinkContext& ctx);
// Takes a held board offline; gpib_descriptor becomes -1 in every case.
void close_gpib_board(LinkContext& ctx);

// The GPIB side of each command-layer operation. These store their own
// operation codes (6 listener addressing, 1 text, 4 line feed; 8 talker
// addressing, then 0 for the reads); the layer handles empty commands and
// drops a reply line's terminator.
uint16_t gpib_send_command(LinkContext& ctx, uint16_t address, std::string_view text);
// Bytes read up to EOI or buffer.size(); 0 on failure.
int32_t gpib_read_line(LinkContext& ctx, uint16_t address, std::span<char> buffer);
// L, or -1 on failure.
int32_t gpib_read_block_into(LinkContext& ctx, uint16_t address, std::span<uint8_t> buffer);
// L, or -1 with the block released.
int32_t gpib_read_new_block(LinkContext& ctx, uint16_t address, std::vector<uint8_t>& block);

}  // namespace quelix
