// Where and when the current document was captured; a loaded document has
// none. The files that can carry it say so (PNG, SVG, PDF), and the
// command-line tool names files by it.
#pragma once

#include "capture/identity_text.h"

#include <chrono>
#include <cstdint>

namespace quelix {

struct CaptureOrigin {
    IdentityText analyser;
    std::chrono::system_clock::time_point time;  // when the capture started
    uint16_t capture_type = 0;
};

}  // namespace quelix
