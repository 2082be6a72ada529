#include "link/block_header.h"

#include "core/host.h"
#include "core/large_pages.h"
#include "link/link_messages.h"

#include <new>

namespace quelix {

int32_t parse_block_header(BlockHeaderParser& parser, uint8_t byte, bool reset) {
    if (reset) {
        parser = {};
        return kBlockHeaderMoreNeeded;
    }
    const bool digit = byte >= '0' && byte <= '9';
    if (!parser.in_length_digits) {
        if (!digit || byte == '0') return kNotABlockHeader;
        parser.digits = parser.digits_left = byte - '0';
        parser.length = 0;
        parser.in_length_digits = true;
        return kBlockHeaderMoreNeeded;
    }
    // A completed header takes no more bytes.
    if (!digit || parser.digits_left == 0) return kNotABlockHeader;
    // At most nine digits, so the length stays below 10^9.
    parser.length = parser.length * 10 + (byte - '0');
    return --parser.digits_left == 0 ? parser.length : kBlockHeaderMoreNeeded;
}

bool allocate_new_block(Host& host, std::size_t size, std::vector<uint8_t>& block) {
    if (size <= kMaxNewBlockSize) {
        try {
            // A block grows in large steps to many megabytes: fresh memory
            // each time, faulted in as the data arrives.
            block.reserve(size);
            advise_large_pages(block.data(), size);
            block.resize(size);
            return true;
        } catch (const std::bad_alloc&) {
        }
    }
    release_block(block);
    report_failure(host, kTextOutOfMemoryIbnyinput);
    return false;
}

void release_block(std::vector<uint8_t>& block) { std::vector<uint8_t>().swap(block); }

}  // namespace quelix
