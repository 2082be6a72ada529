/*
 * Parses the adapter target text into either a serial device path or a host with an optional port.
 */
#include "link/adapter_target.h"

#include <algorithm>
#include <charconv>

namespace quelix {

std::optional<AdapterTarget> parse_adapter_target(std::string_view text) {
    AdapterTarget target;
    // A text starting with '/' is taken as a device path without further checks.
    if (text.starts_with('/')) {
        target.serial = true;
        target.device = text;
        return target;
    }
    std::string_view host = text;
    // rfind takes the last colon, so "lab:99" gives host "lab" and port 99; a text without a colon
    // keeps the default port.
    if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        host = text.substr(0, colon);
        const std::string_view digits = text.substr(colon + 1);
        unsigned port = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        // Characters after the digits, an empty port, 0 and values above 65535 all fail.
        if (ec != std::errc() || end != digits.data() + digits.size() || port == 0 || port > UINT16_MAX) {
            return std::nullopt;
        }
        target.port = static_cast<uint16_t>(port);
    }
    // Comparing as unsigned rejects blanks and control bytes but accepts bytes above 127.
    const bool plain = std::ranges::all_of(host, [](char c) { return static_cast<unsigned char>(c) > ' '; });
    if (host.empty() || !plain) return std::nullopt;
    target.host = host;
    return target;
}

}  // namespace quelix
