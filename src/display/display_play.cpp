/*
 * play_frame maps a subdivided frame onto the viewport, clips it to the frame shifted by the
 * offset, and plays it either directly or through a FrameRecording. Afterwards it restores a
 * mapping in plain frame units. play_display_on_white first fills the frame white under that plain
 * mapping.
 */
#include "display/display_play.h"

#include <algorithm>
#include <cstdlib>

namespace quelix {
namespace {

// Logical units per frame unit: 1 when a unit is at most a device pixel;
// else enough for a quarter of a pixel, so the device does the rounding.
// Kept well inside the player's coordinate range.
int64_t frame_subdivision(const DisplayView& view, Size viewport) {
    constexpr int64_t kSteps = 4;
    constexpr int64_t kLargestFine = int64_t{1} << 24;
    const int64_t fw = view.frame_width, fh = view.frame_height;
    const int64_t vw = std::abs(int64_t{viewport.width}), vh = std::abs(int64_t{viewport.height});
    if (fw <= 0 || fh <= 0 || (fw >= vw && fh >= vh)) return 1;
    // Ceiling of four steps per device pixel on each axis. For example, a 640 x 480 frame into
    // 2560 x 1920 gives (10240+639)/640 = 16 and (7680+479)/480 = 16.
    const int64_t wanted = std::max((kSteps * vw + fw - 1) / fw, (kSteps * vh + fh - 1) / fh);
    // The cap keeps the scaled frame's largest side at no more than 2^24 units, so the int32 casts
    // in play_frame hold. For 640 x 480 it is 26214.
    return std::clamp<int64_t>(wanted, 1, std::max<int64_t>(kLargestFine / std::max(fw, fh), 1));
}

}  // namespace

EmfStatus play_frame(const DisplayView& view, DrawContext& dc, Size viewport, Point offset,
                     FrameRecording* recording) {
    const int64_t fine = frame_subdivision(view, viewport);
    const auto scaled = [fine](int64_t v) { return static_cast<int32_t>(v * fine); };
    const Size window{scaled(view.frame_width), scaled(view.frame_height)};
    // The clip is the frame moved by -offset, in the same subdivided units as the window.
    const Rect clip{scaled(-int64_t{offset.x}), scaled(-int64_t{offset.y}), scaled(int64_t{view.frame_width} - offset.x),
                    scaled(int64_t{view.frame_height} - offset.y)};
    dc.set_map_mode(MapMode::anisotropic);
    dc.set_window_ext(window);
    dc.set_viewport_ext(viewport);
    const EmfStatus status =
        recording ? recording->play(view.metafile, dc, window, clip) : play_emf(view.metafile, dc, clip);
    // Later drawing, such as paint_display's frame line, uses plain frame units again.
    dc.set_window_ext({view.frame_width, view.frame_height});
    return status;
}

EmfStatus play_display_on_white(const DisplayView& view, DrawContext& dc, Size viewport) {
    dc.set_map_mode(MapMode::anisotropic);
    dc.set_window_ext({view.frame_width, view.frame_height});
    dc.set_viewport_ext(viewport);
    // The fill uses the plain frame mapping that play_frame replaces while playing.
    fill_rect_with_colour(dc, {0, 0, view.frame_width, view.frame_height}, kWhite);
    return play_frame(view, dc, viewport);
}

}  // namespace quelix
