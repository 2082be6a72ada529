#include "link/gpib_visa_block.h"

#include "link/block_header.h"

namespace quelix {

int32_t read_definite_length(const HeaderRead& read) {
    // The first byte (the "#") is not examined.
    uint8_t head[2] = {};
    if (read(head, 2) != 2) return -1;
    BlockHeaderParser parser;
    parse_block_header(parser, 0, true);
    if (parse_block_header(parser, head[1]) != kBlockHeaderMoreNeeded) return -1;
    const int32_t digits = head[1] - '0';
    uint8_t length_digits[9] = {};
    if (read(length_digits, digits) != digits) return -1;
    int32_t length = kBlockHeaderMoreNeeded;
    for (int32_t i = 0; i < digits; ++i) length = parse_block_header(parser, length_digits[i]);
    return length > 0 ? length : -1;
}

}  // namespace quelix
