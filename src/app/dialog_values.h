// Text-to-value rules of the Setup and Interface dialogs, kept apart from the
// widgets so they can be checked without a display.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quelix {

// Decimal as a signed 16-bit value (at most 15 characters read; junk gives 0),
// then clamped to 0..100.
uint16_t jpeg_quality_from_text(std::string_view text);

// Up to four "."-separated parts, each a signed 16-bit decimal (junk or a
// missing part gives 0), written back as "%d.%d.%d.%d"; no range check.
std::string ip_address_from_text(std::string_view text);

// The decimal value stored in 16 bits.
uint16_t port_from_text(std::string_view text);

// "%X": leading hexadecimal digits; false (field unchanged) when the text does
// not start with one.
bool hex_id_from_text(std::string_view text, uint32_t& value);

// "%0.4X": at least four upper-case hexadecimal digits.
std::string hex_id_text(uint32_t value);

}  // namespace quelix
