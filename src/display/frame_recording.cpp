/*
 * play replays the kept calls while the window and clip match the last play. Otherwise it records
 * a fresh play through a RecordingTee. The metafile bytes are never compared, so forget must
 * follow any change to them.
 */
#include "display/frame_recording.h"

namespace quelix {

EmfStatus FrameRecording::play(std::span<const uint8_t> metafile, DrawContext& dc, Size window, const Rect& clip) {
    if (kept_ && window == window_ && clip == clip_) {
        calls_.replay(dc);
        return status_;
    }
    forget();
    RecordingTee recorder(dc, calls_);
    status_ = play_emf(metafile, recorder, clip);
    window_ = window;
    clip_ = clip;
    kept_ = true;
    return status_;
}

void FrameRecording::forget() {
    calls_.clear();
    kept_ = false;
}

}  // namespace quelix
