// The window's memory of how the display metafile last played into its
// frame: a repaint after a resize or a scroll of a plot larger than the
// window plays into the same frame units, so it replays the calls the
// metafile made instead of reading every record again.
#pragma once

#include "gfx/draw_recording.h"
#include "gfx/emf_player.h"

#include <cstdint>
#include <span>

namespace quelix {

class FrameRecording {
public:
    // Plays `metafile` into `dc`, clipped to `clip` on a frame of `window`
    // logical units, or replays what it did the last time it played into
    // that frame. The caller says when the metafile changes (forget).
    EmfStatus play(std::span<const uint8_t> metafile, DrawContext& dc, Size window, const Rect& clip);
    void forget();

private:
    DrawRecording calls_;
    bool kept_ = false;
    Size window_{};
    Rect clip_{};
    EmfStatus status_ = EmfStatus::ok;
};

}  // namespace quelix
