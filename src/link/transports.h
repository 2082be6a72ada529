// The link kinds, one row each: the protocols a kind serves, the system
// library it needs, its connection and its transfers. A new kind of link is
// one more row and its functions; the link's life (link_control) and the
// command layer only walk or look up the table. Every failure has been
// reported when an operation returns.
#pragma once

#include "link/link_context.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quelix {

struct Transport {
    uint16_t link_kind;
    // The `protocol` settings this kind serves.
    std::span<const uint16_t> protocols;

    // Prepares the system library the kind needs (at program start and when
    // the link kind changes), and releases it again.
    void (*start_library)(LinkContext& ctx);
    void (*release_library)(LinkContext& ctx);

    // Opens the connection of one capture; 0 or 1.
    uint16_t (*open)(LinkContext& ctx);
    // Closes it; does nothing when none is open.
    void (*close)(LinkContext& ctx);
    // A capture opens its link with quiet errors; a kind whose open can fail
    // without a message says here why the capture ends (nullptr: never quiet).
    void (*report_quiet_open_failure)(LinkContext& ctx);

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

// Every row, in the order a capture's end closes the connections and the
// program's end releases the libraries.
std::span<const Transport> transports();

// The row serving `protocol`, or nullptr for a value no row lists.
const Transport* transport_serving(uint16_t protocol);

// The row the connection and every transfer use: the one serving
// `protocol`, VISA for any other value.
const Transport& transport_for(uint16_t protocol);

// The row of `link_kind`, or nullptr.
const Transport* transport_of_kind(uint16_t link_kind);

}  // namespace quelix
