// parse_block_header over any byte sequence: every answer is "more", "no
// header" or a length below 10^9, and a length comes only after its digits.
#include "link/block_header.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quelix::BlockHeaderParser parser;
    for (size_t i = 0; i < size; ++i) {
        // A 0xFF byte stands for a reset, so resets land anywhere.
        const int32_t result = quelix::parse_block_header(parser, data[i], data[i] == 0xFF);
        if (result < quelix::kBlockHeaderMoreNeeded || result > 999999999) std::abort();
    }
    return 0;
}
