// Bit-depth changes of canonical bitmaps (see image/dib.h): 8-bit screens
// that use few colours shrink to 4 bits; 1- and 4-bit bitmaps grow to 8 bits
// for the JPEG writer, which takes only 8 and 24 bits.
#pragma once

#include "image/dib.h"

#include <cstdint>
#include <vector>

namespace quelix {

// An uncompressed 8-bit bitmap whose pixel area (row padding included) holds
// at most 16 distinct byte values becomes a 4-bit bitmap: used values get new
// indexes in ascending order, biClrUsed = biClrImportant = their count.
// `info` is parsed again. Returns the new bfSize, or bfSize unchanged when
// the bitmap is left as it is (more values, or not an 8-bit bitmap).
uint32_t reduce_to_4bit(std::vector<uint8_t>& image, DibInfo& info);

// A 1- or 4-bit bitmap becomes 8 bits: one colour index per byte, the colour
// table grown to 256 entries in place (bfOffBits moves by the growth).
// Returns 0 (also when there was nothing to do) or 1 when the bitmap is not
// usable.
int expand_to_8bit(std::vector<uint8_t>& image);

}  // namespace quelix
