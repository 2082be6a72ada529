#include "display/display_play.h"

namespace quelix {

EmfStatus play_display_on_white(const DisplayView& view, DrawContext& dc, Size viewport) {
    dc.set_map_mode(MapMode::anisotropic);
    dc.set_window_ext({view.frame_width, view.frame_height});
    dc.set_viewport_ext(viewport);
    const Rect frame{0, 0, view.frame_width, view.frame_height};
    fill_rect_with_colour(dc, frame, kWhite);
    return play_emf(view.metafile, dc, frame);
}

}  // namespace quelix
