// Text-to-value rules of the Setup and Interface dialogs, kept apart from the
// widgets so they can be checked without a display.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quelix {

// Decimal as a signed 16-bit value (at most 15 characters read; junk gives 0),
// then clamped to 0..100.
uint16_t jpeg_quality_from_text(std::string_view text);

// The Interface dialog takes only what it can store as meant; blanks around
// a value are allowed, nothing else. Each gives nothing for any other text.

// Four decimal numbers from 0 to 255 separated by dots, written back as
// "%d.%d.%d.%d" (so "010" is ten, not an octal eight).
std::optional<std::string> ipv4_address_from_text(std::string_view text);

// Decimal digits only, 1 to 65535.
std::optional<uint16_t> tcp_port_from_text(std::string_view text);

// One to four hexadecimal digits, "0x" allowed before them: 0000 to FFFF.
std::optional<uint32_t> usb_id_from_text(std::string_view text);

// "%0.4X": at least four upper-case hexadecimal digits.
std::string hex_id_text(uint32_t value);

}  // namespace quelix
