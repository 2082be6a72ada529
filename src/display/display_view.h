// The display metafile of the graphics document shown, and its view state.
#pragma once

#include "gfx/emf_recorder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quelix {

struct DisplayView {
    int32_t frame_width = 0, frame_height = 0;  // the picture in drawing units
    int32_t view_width = 0, view_height = 0;    // pixels at fixed scale
    int32_t h_scroll = 0, v_scroll = 0;
    int32_t h_scroll_max = 0, v_scroll_max = 0;
    // The main window's client area, kept on every size change.
    int32_t client_width = 0, client_height = 0;

    std::vector<uint8_t> metafile;             // EMF bytes; empty when none
    std::unique_ptr<EmfRecorder> recording;    // between create and close
};

}  // namespace quelix
