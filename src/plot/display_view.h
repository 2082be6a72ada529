// The display metafile of the graphics document shown, and its view state.
#pragma once

#include <cstdint>
#include <vector>

namespace quelix {

struct DisplayView {
    std::vector<uint8_t> metafile;  // EMF bytes; empty when none
};

}  // namespace quelix
