// The operations every link answers with the same meaning, one row per
// transport, chosen by `protocol`: 73 GPIB, 74 and 75 the socket, any other
// value VISA. Every failure has been reported when an operation returns.
#pragma once

#include "link/link_context.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quelix {

struct Transport {
    // Opens the connection of one capture; 0 or 1.
    uint16_t (*open)(LinkContext& ctx);
    // The text, then its line feed; 0 or 1.
    uint16_t (*send_command)(LinkContext& ctx, uint16_t address, std::string_view text);
    // One reply of at most buffer.size() bytes, its terminator included;
    // the byte count, or -1.
    int32_t (*read_line)(LinkContext& ctx, uint16_t address, std::span<char> buffer);
    // A definite-length block whose L data bytes start the buffer; L or -1.
    int32_t (*read_block_into)(LinkContext& ctx, uint16_t address, std::span<uint8_t> buffer);
    // A definite-length block into a new block; L, or -1 with no block left.
    int32_t (*read_new_block)(LinkContext& ctx, uint16_t address, std::vector<uint8_t>& block);
    // This link's three-line report of the current step with `error_code`.
    std::string (*report_text)(const LinkContext& ctx, int32_t error_code);
};

const Transport& transport_for(uint16_t protocol);

}  // namespace quelix
