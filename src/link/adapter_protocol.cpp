/*
 * Builds the lines sent to the adapter: escaped data lines for the instrument and fixed "++"
 * command sequences for reset, setup and addressing.
 */
#include "link/adapter_protocol.h"

namespace quelix {

bool needs_adapter_escape(uint8_t byte) {
    return byte == '\r' || byte == '\n' || byte == static_cast<uint8_t>(kAdapterEscape) || byte == '+';
}

std::string adapter_data_line(std::string_view command) {
    std::string line;
    // Worst case: every byte escaped (2n), then an escaped line feed (2) and the line end (1).
    line.reserve(command.size() * 2 + 3);
    auto put = [&line](char c) {
        if (needs_adapter_escape(static_cast<uint8_t>(c))) line += kAdapterEscape;
        line += c;
    };
    for (const char c : command) put(c);
    // Escaping the command's own line feed sends it to the instrument as data, and the bare one
    // after it ends the adapter line: "ID?" becomes "ID?", ESC, LF, LF.
    put('\n');
    line += '\n';
    return line;
}

std::string adapter_reset_commands() { return "++savecfg 0\n++auto 0\n"; }

std::string adapter_setup_commands(uint16_t address) {
    return "++mode 1\n" + adapter_address_command(address) + "++auto 0\n++eoi 1\n++eos 3\n++read_tmo_ms " +
           std::to_string(kAdapterReadTimeoutMs) + "\n++ver\n";
}

std::string adapter_address_command(uint16_t address) { return "++addr " + std::to_string(address) + "\n"; }

}  // namespace quelix
