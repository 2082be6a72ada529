// What the analyser sends back for one command line: reply lines and
// IEEE 488.2 definite-length blocks, and their normal wire form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quelix::sim {

struct Reply {
    enum class Kind { line, block };
    Kind kind = Kind::line;
    std::string text;           // a line's text, without its line end
    std::vector<uint8_t> data;  // a block's data bytes
};

// "#<d><length>": d, the number of length digits, from 1 to 9.
std::string block_header(std::size_t length);
// A line: its text and a line feed. A block: header, data and a line feed.
std::vector<uint8_t> wire_bytes(const Reply& reply);
std::vector<uint8_t> wire_bytes(const std::vector<Reply>& replies);

inline std::vector<uint8_t> to_bytes(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace quelix::sim
