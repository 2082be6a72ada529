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

// Board name buffer of ibfindA: "GPIB%d".
inline constexpr std::size_t kGpibBoardNameSize = 16;
// Bus command bytes (IEEE 488.1 multiline messages).
inline constexpr uint8_t kGpibUnlisten = 63;
inline constexpr uint8_t kGpibUntalk = 95;
inline constexpr uint8_t kGpibHs488Enable = 31;
inline constexpr uint8_t kGpibHs488Configure = 96;  // + cable metres
inline constexpr uint8_t kGpibListenAddress = 32;   // + primary address
inline constexpr uint8_t kGpibTalkAddress = 64;     // + primary address
// The most bytes a reply's terminator may take after a block.
inline constexpr std::size_t kGpibTerminatorScratch = 16;

// Address the analyser as listener (code 6) or talker (code 8), with the
// one-shot HS488 configuration when hs488_use_flag is set. 0 or 1.
uint16_t gpib_address_listener(LinkContext& ctx, uint16_t address);
uint16_t gpib_address_talker(LinkContext& ctx, uint16_t address);
// Asynchronous write or read and its wait. A read's count is link.ibcntl.
uint16_t gpib_write(LinkContext& ctx, const uint8_t* data, int32_t count);
uint16_t gpib_read(LinkContext& ctx, uint8_t* buffer, int32_t count);
// Polls ibwait until the operation completes or the user aborts; `expected`
// is the byte count a write must reach (0 for reads, 1 for a line feed).
uint16_t gpib_wait(LinkContext& ctx, int32_t expected);
// Reports a failed driver call (ERR in ibsta) unless quiet; outside an open,
// the board is configured again before the message. 0 no error, 1 error.
uint16_t check_gpib(LinkContext& ctx);

// The GPIB side of each command-layer operation. These store their own
// operation codes (6 listener addressing, 1 text, 4 line feed; 8 talker
// addressing, then 0 for the reads); the layer handles empty commands and
// drops a reply line's terminator.
uint16_t gpib_send_command(LinkContext& ctx, uint16_t address, std::string_view text);
// Bytes read up to EOI or buffer.size(); -1 on failure, a read the driver
// ended with an error among them.
int32_t gpib_read_line(LinkContext& ctx, uint16_t address, std::span<char> buffer);
// L, or -1 on failure.
int32_t gpib_read_block_into(LinkContext& ctx, uint16_t address, std::span<uint8_t> buffer);
// L, or -1 with the block released.
int32_t gpib_read_new_block(LinkContext& ctx, uint16_t address, std::vector<uint8_t>& block);

}  // namespace quelix
