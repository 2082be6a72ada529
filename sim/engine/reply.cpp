/*
 * Turns replies into their wire bytes: a line becomes its text, and a block becomes an IEEE 488.2
 * definite-length header followed by its data, each ending with a line feed; the list form joins
 * the replies in order.
 */
#include "engine/reply.h"

namespace quelix::sim {

std::string block_header(std::size_t length) {
    std::string digits = std::to_string(length);
    // For 1234 data bytes, digits is "1234", so the header is "#41234".
    return "#" + std::to_string(digits.size()) + digits;
}

std::vector<uint8_t> wire_bytes(const Reply& reply) {
    std::vector<uint8_t> out;
    if (reply.kind == Reply::Kind::line) {
        out = to_bytes(reply.text);
    } else {
        out = to_bytes(block_header(reply.data.size()));
        out.insert(out.end(), reply.data.begin(), reply.data.end());
    }
    out.push_back('\n');
    return out;
}

std::vector<uint8_t> wire_bytes(const std::vector<Reply>& replies) {
    std::vector<uint8_t> out;
    for (const Reply& reply : replies) {
        std::vector<uint8_t> bytes = wire_bytes(reply);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

}  // namespace quelix::sim
