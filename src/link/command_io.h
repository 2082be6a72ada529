// The one layer through which captures talk to the analyser, the same on
// every link: commands, reply lines and IEEE 488.2 definite-length blocks.
// Each operation picks its transport by `protocol` (73 GPIB, 74 and 75
// socket, any other VISA); the link must be open. Every failure has been
// reported when these return.
#pragma once

#include "link/link_context.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quelix {

// Sends the text and then a single line feed; an empty text sends nothing.
// `address` is the analyser's GPIB primary address (only GPIB uses it).
// 0 success, 1 failure.
uint16_t send_command(LinkContext& ctx, uint16_t address, std::string_view text);

// Reads one reply of at most buffer.size() bytes, drops its last byte (the
// terminator) and writes a zero byte after the text. Returns the text's
// length (0 for an empty line), or -1 for failure with an empty text.
int32_t read_reply_line(LinkContext& ctx, uint16_t address, std::span<char> buffer);

// Reads a definite-length block whose L data bytes start the caller's
// buffer. Returns L, or -1 for failure: among them a reply that is no
// definite-length block and a block longer than the buffer.
int32_t read_block_into(LinkContext& ctx, uint16_t address, std::span<uint8_t> buffer);

// Reads a block of not yet known length L into a new block (size L, with
// spare room allocated behind it); storage `block` already holds is reused
// when large enough. Returns L, or -1 with the block released.
int32_t ibnyinput(LinkContext& ctx, uint16_t address, std::vector<uint8_t>& block);

}  // namespace quelix
