// VISA resource strings: the two this program composes from the settings,
// and the parser the built-in backend opens them with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quelix {

struct Settings;

inline constexpr std::size_t kVisaResourceBufferSize = 64;
inline constexpr std::string_view kVxi11DefaultDevice = "inst0";

// "USB0::0x%.4X::0x%.4X::%s::INSTR" for protocol 76, else
// "TCPIP::%s::INSTR", cut to the 64-byte buffer.
std::string visa_resource_string(const Settings& settings);

struct VisaResource {
    enum class Kind { kTcpip, kUsb } kind = Kind::kTcpip;
    std::string host;    // TCPIP
    std::string device;  // TCPIP: the VXI-11 device name, "inst0" unless given
    uint32_t vendor_id = 0, product_id = 0;  // USB
    std::string serial;                      // USB
};

// "TCPIP[n]::host[::device]::INSTR" and
// "USB[n]::vendor::product::serial[::interface]::INSTR" (keywords in any
// case, numbers decimal or 0x-hexadecimal); nothing else.
std::optional<VisaResource> parse_visa_resource(std::string_view text);

}  // namespace quelix
