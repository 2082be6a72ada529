// GPIB through a "++ command" adapter (protocol 78): the slot of the
// transport table. Replies come back as the instrument sent them, up to
// EOI, so the stream readers of the socket find their ends.
#pragma once

#include "link/link_context.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quelix {

// Connects and brings the adapter to a known state; an adapter that does
// not answer "++ver" fails with "No GPIB adapter answers on <target>".
// Reports its own failures; 0 or 1.
uint16_t open_adapter(LinkContext& ctx);
void close_adapter(LinkContext& ctx);

uint16_t adapter_send_command(LinkContext& ctx, uint16_t address, std::string_view text);
int32_t adapter_read_line(LinkContext& ctx, uint16_t address, std::span<char> buffer);
int32_t adapter_read_block_into(LinkContext& ctx, uint16_t address, std::span<uint8_t> buffer);
int32_t adapter_read_new_block(LinkContext& ctx, uint16_t address, std::vector<uint8_t>& block);

std::string adapter_report_text(uint16_t operation_code, int32_t error_code);
std::string adapter_open_failure_text(std::string_view target);

}  // namespace quelix
