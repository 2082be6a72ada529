/*
 * Manages the display metafile on a DisplayView and the plot pipeline built on it.
 * create_display_metafile starts an EmfRecorder and primes the plot state, callers draw into the
 * returned context, and close_display_metafile turns the recording into EMF bytes and refreshes
 * the scroll ranges. paint_display maps the frame onto the client area, either fitted to keep its
 * shape or at fixed scale shifted by the scroll position, then plays it through play_frame.
 * render_plot runs these steps in order: reset, create, parse HPGL, logo band, close, and delete
 * on failure.
 */
#include "display/display_metafile.h"

#include "display/display_play.h"
#include "gfx/mapping.h"
#include "plot/hpgl_reader.h"
#include "plot/plot_drawing.h"

#include <algorithm>
#include <cmath>

namespace quelix {
namespace {

constexpr int32_t kLogoBandLeft = 130;
constexpr int32_t kLogoBandHeight = 560;

}  // namespace

DrawContext* create_display_metafile(const DisplayContext& ctx, int32_t width, int32_t height, int32_t view_width,
                                     int32_t view_height) {
    DisplayView& view = ctx.display;
    // Dropping any previous recording and metafile first means the new recording fully replaces
    // them.
    delete_display_metafile(view);
    view.recording = std::make_unique<EmfRecorder>(width, height);
    view.view_width = view_width;
    view.view_height = view_height;
    view.frame_width = width;
    view.frame_height = height;

    PlotState& plot = ctx.plot;
    plot.page_height = height;
    plot.page_width = width;
    EmfRecorder& dc = *view.recording;
    // One drawing unit is one pixel of the reference device.
    dc.set_map_mode(MapMode::anisotropic);
    // This pen belongs to the recording; its handle is cleared in close_display_metafile once the
    // recorder is gone.
    plot.drawing_pen = dc.create_pen(PenStyle::solid, 1, kBlack);
    dc.select_object(plot.drawing_pen);
    dc.set_text_align(kTextAlignLeftTop);
    dc.set_bk_mode(BkMode::transparent);
    dc.set_text_colour(plot.pen_colours[0]);
    set_plot_defaults(plot);
    // No label position or pending label carries over from an earlier plot.
    plot.label_saved_x = plot.label_saved_y = 0;
    plot.label_pending = false;
    return &dc;
}

bool close_display_metafile(const DisplayContext& ctx) {
    DisplayView& view = ctx.display;
    if (view.recording) {
        view.recording->set_map_mode(MapMode::himetric);
        // The recorder is reset right after finish, so from here on only the EMF bytes decide
        // has_display_metafile.
        view.metafile = view.recording->finish();
        view.recording.reset();
        ctx.plot.drawing_pen = 0;
        update_scroll_ranges(view, ctx.settings.fit_to_window != 0);
    }
    // Without a recording, this still reports whether an earlier metafile exists.
    return has_display_metafile(view);
}

void delete_display_metafile(DisplayView& view) {
    view.recording.reset();
    // With no metafile, the view sizes and scroll values are left untouched and only the recording
    // is dropped.
    if (!has_display_metafile(view)) return;
    reset_display_view(view);
}

bool has_display_metafile(const DisplayView& view) { return !view.metafile.empty(); }

void reset_display_view(DisplayView& view) {
    view.metafile.clear();
    view.frame_width = view.frame_height = view.view_width = view.view_height = 0;
    view.h_scroll = view.v_scroll = view.h_scroll_max = view.v_scroll_max = 0;
}

void update_scroll_ranges(DisplayView& view, bool fit_to_window) {
    if (!has_display_metafile(view)) return;
    if (fit_to_window) {
        // A fitted picture never scrolls, so the ranges and positions are all zero.
        view.h_scroll = view.v_scroll = view.h_scroll_max = view.v_scroll_max = 0;
        return;
    }
    // For example, view_height 1734 in a 600-pixel client gives v_scroll_max 1134. A client taller
    // than the view gives 0, and the position is pulled back into range.
    view.v_scroll_max = std::max(view.view_height - view.client_height, 0);
    view.v_scroll = std::min(view.v_scroll, view.v_scroll_max);
    view.h_scroll_max = std::max(view.view_width - view.client_width, 0);
    view.h_scroll = std::min(view.h_scroll, view.h_scroll_max);
}

void paint_display(const DisplayView& view, bool fit_to_window, Colour frame_colour, DrawContext& dc,
                   FrameRecording* recording) {
    if (!has_display_metafile(view) || view.frame_width <= 0 || view.frame_height <= 0) return;
    int32_t vx = view.view_width, vy = view.view_height, ox = 0, oy = 0;
    if (fit_to_window) {
        // Whichever client dimension is relatively smaller is filled. For example, a 7750 x 10500
        // frame gives r of about 0.738; in an 800 x 600 client, 800/600 exceeds r, so vy is 600
        // and vx is 442.
        const float r = static_cast<float>(view.frame_width) / static_cast<float>(view.frame_height);
        const float cw = static_cast<float>(view.client_width), ch = static_cast<float>(view.client_height);
        // A zero client height falls through to the width branch.
        if (ch > 0 && r < cw / ch) {
            vy = view.client_height;
            vx = static_cast<int32_t>(r * ch);
        } else {
            vx = view.client_width;
            vy = static_cast<int32_t>(cw / r);
        }
    } else if (view.view_width > 0) {
        // Scroll positions are in view pixels, and s turns them into frame units. For example,
        // 7750/1280 is about 6.05, so h_scroll 100 gives ox 605.
        const float s = static_cast<float>(view.frame_width) / static_cast<float>(view.view_width);
        ox = static_cast<int32_t>(static_cast<float>(view.h_scroll) * s);
        oy = static_cast<int32_t>(static_cast<float>(view.v_scroll) * s);
    }
    if (vx <= 0 || vy <= 0) return;  // nothing to show in an empty client area

    play_frame(view, dc, {vx, vy}, {ox, oy}, recording);

    // The frame line along the picture's right and bottom edges.
    Mapping mapping;
    mapping.set_map_mode(MapMode::anisotropic);
    mapping.set_window_ext({view.frame_width, view.frame_height});
    mapping.set_viewport_ext({vx, vy});
    const PointF corner = mapping.to_logical({static_cast<double>(vx - view.h_scroll - 1),
                                              static_cast<double>(vy - view.v_scroll - 1)});
    const Point p{static_cast<int32_t>(std::lround(corner.x)), static_cast<int32_t>(std::lround(corner.y))};
    dc.set_text_colour(frame_colour);
    // Draws down the right edge to the corner, then left along the bottom edge.
    dc.move_to({p.x, 0});
    dc.line_to(p);
    dc.line_to({0, p.y});
}

int render_plot(const DisplayContext& ctx, std::string_view text, const LogoPainter& draw_logo) {
    // Empty text fails without touching the metafile already shown.
    if (text.empty()) return kHpglFailed;
    reset_plot_state(ctx.plot);
    DrawContext* dc = create_display_metafile(ctx, kPlotFrameWidth, kPlotFrameHeight, kPageViewWidth, kPageViewHeight);
    int result = kHpglFailed;
    if (dc != nullptr) {
        const bool logo_enabled = ctx.settings.logo_enabled != 0;
        result = hpgl_parse(text, ctx.plot, *dc, ctx.host, logo_enabled);
        // Every non-failing parse result is reported as kHpglOk once the logo is drawn.
        if (result != kHpglFailed) {
            if (draw_logo) {
                // The band lies along the top of the page, starting 130 units from the left and
                // 560 units high.
                const LogoBand band{kLogoBandLeft, 0, kPlotFrameWidth, kLogoBandHeight,
                                    field_text(ctx.settings.logo_path), logo_enabled, ctx.plot.instrument_logo};
                draw_logo(*dc, band);
            }
            result = kHpglOk;
        }
    }
    // The recording is always closed, even on failure. A failed plot is then deleted, so nothing
    // partial stays shown.
    close_display_metafile(ctx);
    if (result == kHpglFailed) delete_display_metafile(ctx.display);
    return result;
}

}  // namespace quelix
