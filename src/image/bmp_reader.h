// Bitmap files as loaded from disk, made into the document form the rest of
// the program works on (a canonical bitmap, see image/dib.h).
//
// Accepted beyond the canonical forms and converted on the way in: the
// 12-byte core header, the 16-byte OS/2 header and the longer info headers
// (52, 56, 64, 108 and 124 bytes; to a 40-byte header, so every writer takes them),
// top-down rows (flipped), 2-bit pixels (widened to 4 bits), 16- and 32-bit
// pixels with the default or any contiguous bit-field masks (to 24 bits; the
// alpha channel is ignored, as Windows does for bitmaps), RLE bitmaps are expanded and 8-bit ones
// that use at most 16 colours reduced to 4 bits, as for captured screens.
// A bfSize smaller than the pixel rows it heads is corrected when the rows
// are there; a file shorter than bfSize is corrupt, and so is a bitmap whose
// pixels use colour indexes past the end of its table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quelix {

// The bitmap at the start of `file` (anything after its bfSize, such as a
// printer-graphics trailer, is not part of it) as a document, or nothing when
// it is unusable: the caller reports "Bitmap is Corrupt". A plain bitmap
// keeps the file's storage.
std::optional<std::vector<uint8_t>> prepare_loaded_bitmap(std::vector<uint8_t> file);

}  // namespace quelix
