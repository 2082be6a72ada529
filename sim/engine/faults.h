// Wire faults the simulator can inject, to try a client's reply readers
// against analysers that misbehave.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quelix::sim {

struct Faults {
    bool no_greeting = false;        // connect, then silence
    bool bad_greeting = false;       // a greeting other than "100 Connection accepted"
    bool leading_zeros = false;      // zero bytes before every reply
    bool byte_by_byte = false;       // every reply one byte per send
    bool split_header = false;       // a block's "#" ends one send, its digits start the next
    bool text_before_block = false;  // text (no line feed) before a block's "#"
    int delay_ms = 0;                // pause before every reply
    bool stall = false;              // data commands never answered
    bool truncate = false;           // a block shorter than announced, then silence
    bool close_mid_reply = false;    // the connection closes half way through a block
    bool indefinite_block = false;   // "#0" data line feed
    bool zero_length_block = false;  // "#10" line feed
    bool two_lines = false;          // a second line in the same send as a reply line
    bool crlf = false;               // lines end with CR LF
    // The GPIB adapter's own faults.
    bool adapter_slow = false;       // every "++" command takes its time
    bool adapter_drop_last = false;  // a long read loses its last byte
    bool adapter_auto = false;       // left in auto-read mode by another program
    bool adapter_stray = false;      // stray bytes for every client that connects
};

inline constexpr int kMaxDelayMs = 60000;

// Parses a comma-separated list such as "crlf,delay=200,split-header".
// On failure returns nothing and names the bad item in error.
std::optional<Faults> parse_faults(std::string_view list, std::string& error);

}  // namespace quelix::sim
