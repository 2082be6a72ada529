// No GPIB driver is wired in yet: every open fails as it does on a machine
// without a board, and nothing else is reached.
#include "link/gpib_transport.h"

#include "link/block_header.h"
#include "link/link_messages.h"

namespace quelix {

uint16_t open_gpib_board(LinkContext& ctx) {
    report_failure(ctx.host, kTextCantFindGpibBoard);
    return 1;
}

void close_gpib_board(LinkContext& ctx) { ctx.link.gpib_descriptor = -1; }

uint16_t gpib_send_command(LinkContext&, uint16_t, std::string_view) { return 1; }

int32_t gpib_read_line(LinkContext&, uint16_t, std::span<char>) { return 0; }

int32_t gpib_read_block_into(LinkContext&, uint16_t, std::span<uint8_t>) { return -1; }

int32_t gpib_read_new_block(LinkContext&, uint16_t, std::vector<uint8_t>& block) {
    release_block(block);
    return -1;
}

}  // namespace quelix
