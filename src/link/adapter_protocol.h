// The "++ command" protocol of GPIB-to-Ethernet and GPIB-to-USB adapters,
// as their public documentation describes it: a line from the host either
// starts with "++" and commands the adapter, or carries data for the
// instrument, in which CR, LF, ESC and "+" are escaped with ESC; an
// unescaped CR or LF ends it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace quelix {

inline constexpr char kAdapterEscape = '\x1b';

// How long the adapter waits for the instrument's next byte before it ends
// a read (its range is 1 to 3000 ms), and how long we wait after the last
// byte before taking its read as ended: the adapter's wait plus room for
// the network.
inline constexpr int kAdapterReadTimeoutMs = 500;
inline constexpr std::chrono::milliseconds kAdapterReadQuiet{kAdapterReadTimeoutMs + 500};
// How long an adapter has to answer "++ver" before we say none answers.
inline constexpr std::chrono::milliseconds kAdapterVersionWait{3000};
// On open, what the adapter still sends is dropped until it has been quiet
// this long, but never for longer than the limit.
inline constexpr std::chrono::milliseconds kAdapterSettleQuiet{150};
inline constexpr std::chrono::milliseconds kAdapterSettleLimit{2000};

inline constexpr std::string_view kAdapterReadCommand = "++read eoi\n";
inline constexpr std::string_view kAdapterClearCommand = "++clr\n";

// True for the bytes that must be escaped inside data.
bool needs_adapter_escape(uint8_t byte);

// The data line that sends `command` and its line feed to the instrument,
// the line feed with EOI: everything escaped, then the adapter's own line end.
std::string adapter_data_line(std::string_view command);

// First on open: the adapter keeps our settings to itself and stops reading
// on its own (a program before us may have left it in auto-read mode).
std::string adapter_reset_commands();
// Then: controller mode, the analyser's address, EOI on the last byte and
// no terminator of the adapter's (the command has its own), the read
// timeout, and the version question whose answer proves an adapter is there.
std::string adapter_setup_commands(uint16_t address);

std::string adapter_address_command(uint16_t address);

}  // namespace quelix
