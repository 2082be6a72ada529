// Where the GPIB adapter is: "HOST[:PORT]" for one on the network, the path
// of a serial device (it starts with "/") for one on USB.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quelix {

inline constexpr uint16_t kDefaultAdapterPort = 1234;

struct AdapterTarget {
    bool serial = false;
    std::string host;  // a name or an IPv4 address
    uint16_t port = kDefaultAdapterPort;
    std::string device;
};

// Nothing for an empty text, a port that is not 1 to 65535, or a host with
// blanks or control characters in it.
std::optional<AdapterTarget> parse_adapter_target(std::string_view text);

}  // namespace quelix
