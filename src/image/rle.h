// The RLE8 / RLE4 run-length codec of BMP files (biCompression 1 and 2).
//
// The encoder works on bytes, also in RLE4 where a byte holds two pixels, so
// every count it writes is even there, except the last of a row of odd
// width: codes never cover more pixels than the row has. That last half
// byte is always a run of its own, never the end of a literal. The decoder reads any stream the
// published format allows: odd RLE4 runs and literals, deltas, early ends of
// line and of bitmap (skipped pixels keep colour index 0), and input that ends
// between two codes (taken as the end of the bitmap). It refuses, as corrupt,
// codes that would write past the end of a row, deltas that leave the image,
// and input that ends inside a code. Like other readers it lets codes run
// into a row's padding bytes, which are cleared afterwards.
#pragma once

#include "core/byte_cursor.h"
#include "image/dib.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quelix {

enum RleMode : int { kRle8 = 1, kRle4 = 2 };

// Appends the codes of one row of `row` bytes (padding excluded) holding
// `width` pixels, then the end-of-line pair (0, 0).
void rle_encode_row(std::span<const uint8_t> row, RleMode mode, int32_t width, std::vector<uint8_t>& out);

// An RLE copy of an uncompressed 4- or 8-bit bitmap with a new 54-byte
// header; `info` is parsed again on the copy. Empty when the bitmap is not an
// RLE candidate or the codes would outgrow bfSize + 10000 bytes: the caller
// then writes the uncompressed bitmap.
std::optional<std::vector<uint8_t>> rle_compress(std::span<const uint8_t> image, DibInfo& info);

enum class RleRowEnd { end_of_line, end_of_bitmap, delta, corrupt };
struct RleRowResult {
    RleRowEnd end = RleRowEnd::corrupt;
    uint8_t dx = 0;  // delta: pixels to the right
    uint8_t dy = 0;  // delta: rows further in stored order
};

// Decodes codes into one stored row (its padding included, cleared by the
// caller) from pixel `x` on until an escape ends the row; `x` follows the
// writes.
RleRowResult rle_decode_row(ByteCursor& in, std::span<uint8_t> row, RleMode mode, int32_t& x);

// Replaces an RLE bitmap by the uncompressed one (54-byte header, same colour
// table) and parses it into `info`. Returns the new bfSize, or -1 when the
// codes are corrupt (the image is then unchanged).
int64_t rle_expand(std::vector<uint8_t>& image, DibInfo& info);

}  // namespace quelix
