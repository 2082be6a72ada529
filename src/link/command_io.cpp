#include "link/command_io.h"

#include "link/transports.h"

namespace quelix {

uint16_t send_command(LinkContext& ctx, uint16_t address, std::string_view text) {
    if (text.empty()) return 0;
    return transport_for(ctx.settings.protocol).send_command(ctx, address, text);
}

int32_t read_reply_line(LinkContext& ctx, uint16_t address, std::span<char> buffer) {
    if (buffer.empty()) return 0;
    int32_t count = transport_for(ctx.settings.protocol).read_line(ctx, address, buffer);
    if (count < 0) {
        buffer[0] = '\0';
        return -1;
    }
    if (count > 0) --count;
    buffer[static_cast<std::size_t>(count)] = '\0';
    return count;
}

int32_t read_block_into(LinkContext& ctx, uint16_t address, std::span<uint8_t> buffer) {
    return transport_for(ctx.settings.protocol).read_block_into(ctx, address, buffer);
}

int32_t ibnyinput(LinkContext& ctx, uint16_t address, std::vector<uint8_t>& block) {
    return transport_for(ctx.settings.protocol).read_new_block(ctx, address, block);
}

}  // namespace quelix
