// The header of a definite-length block as GPIB and VISA read it: the block
// starts the reply, so two reads take "#d" and then the d length digits.
#pragma once

#include <cstdint>
#include <functional>

namespace quelix {

// `read` fills up to `count` bytes and returns how many it read, or -1.
using HeaderRead = std::function<int32_t(uint8_t* into, int32_t count)>;

// L, or -1 when the reply is not a definite-length block (the digit 0 of
// the indefinite form included) or its length is 0.
int32_t read_definite_length(const HeaderRead& read);

}  // namespace quelix
