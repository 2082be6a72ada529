// IEEE 488.2 definite-length arbitrary blocks: "#", a digit d (1-9), d length
// digits, then the data. The header parser takes one byte at a time so a
// header split over several receives needs no reassembly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quelix {

class Host;

inline constexpr int32_t kBlockHeaderMoreNeeded = -1;
inline constexpr int32_t kNotABlockHeader = 0;

// A new block never grows beyond this, whatever length a header announces:
// the largest real reply (a true-colour screen) is a few MiB.
inline constexpr std::size_t kMaxNewBlockSize = std::size_t{256} << 20;
// Spare room after the data of every new block.
inline constexpr std::size_t kNewBlockSpareRoom = 16;

struct BlockHeaderParser {
    bool in_length_digits = false;
    int digits = 0;  // the header's digit count d
    int digits_left = 0;
    int32_t length = 0;
};

// Feeds the byte that follows the "#" (after a reset) or a later one.
// Returns kBlockHeaderMoreNeeded, kNotABlockHeader, or the completed length
// (which may be 0; every caller treats 0 as no header). `reset` puts the
// parser back to expecting the digit count and ignores the byte.
int32_t parse_block_header(BlockHeaderParser& parser, uint8_t byte, bool reset = false);

// A block of `size` bytes for the caller to fill, in the storage `block`
// already holds when that is large enough (a caller that recycles its last
// block saves the cost of fresh pages; old bytes are not cleared). Refuses a size above kMaxNewBlockSize or one the
// system cannot give with "Out of memory in ibnyinput", leaving no block.
bool allocate_new_block(Host& host, std::size_t size, std::vector<uint8_t>& block);

// Frees a block completely, so a failed read leaves nothing allocated.
void release_block(std::vector<uint8_t>& block);

}  // namespace quelix
