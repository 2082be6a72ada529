// The display metafile's life (create, record, close, delete), painting it
// into the window, and the plot pipeline.
#pragma once

#include "display/display_context.h"
#include "display/frame_recording.h"
#include "gfx/draw_context.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quelix {

// Plot pages: frame in drawing units and the view (bitmap) size in pixels.
inline constexpr int32_t kPlotFrameWidth = 7750, kPlotFrameHeight = 10500;
inline constexpr int32_t kPageViewWidth = 1280, kPageViewHeight = 1734;

// Starts a new display metafile (deleting the old one) of width x height
// drawing units, shown at view_width x view_height pixels. Returns the
// recording context, which lives until close_display_metafile.
DrawContext* create_display_metafile(const DisplayContext& ctx, int32_t width, int32_t height, int32_t view_width,
                                     int32_t view_height);
// Finishes the recording; true when a display metafile exists afterwards.
bool close_display_metafile(const DisplayContext& ctx);
void delete_display_metafile(DisplayView& view);
bool has_display_metafile(const DisplayView& view);
void reset_display_view(DisplayView& view);

// The scroll ranges for the client area; the window shows them.
void update_scroll_ranges(DisplayView& view, bool fit_to_window);

// Plays the display metafile into the window's context, fitted or at fixed
// scale, with a one-pixel frame line in frame_colour on its right and bottom
// edges. With a `recording`, the metafile's calls are replayed from it where
// they were made into the same frame before.
void paint_display(const DisplayView& view, bool fit_to_window, Colour frame_colour, DrawContext& dc,
                   FrameRecording* recording = nullptr);

// The logo band over the top of a plot page (drawn by the logo code).
struct LogoBand {
    int32_t left = 0, top = 0, width = 0, height = 0;
    std::string logo_path;
    bool use_user_logo = false;
    bool use_builtin_logo = false;  // when no user logo is drawn
};
// Draws the band and returns the height of the logo drawn.
using LogoPainter = std::function<int32_t(DrawContext&, const LogoBand&)>;

// Capture type 21: interprets the HPGL text into a new display metafile and
// draws the logo band over it. 0 on success, 3 when nothing is shown.
int render_plot(const DisplayContext& ctx, std::string_view text, const LogoPainter& draw_logo);

}  // namespace quelix
