// Handlers of the commands that move the pen, draw and set plotter state.
#include "plot/hpgl_handlers.h"
#include "plot/plot_drawing.h"
#include "plot/plot_transform.h"

#include <cmath>

namespace quelix::hpgl {
namespace {

// Degrees in one radian, used to turn EW's start angle into the argument of cos and sin.
constexpr float kDegreesPerRadian = 57.29579f;
// Beyond these drawing units the pen has left the area where labels go.
constexpr float kLabelLimitX = 7658;
constexpr float kLabelLimitY = 10400;

void move_pen(PlotState& plot, ParameterPair p) {
    plot.pen_x = p.x;
    plot.pen_y = p.y;
}

void add_to_pen(PlotState& plot, ParameterPair d) {
    plot.pen_x += d.x;
    plot.pen_y += d.y;
}

// PR with the pen down: plain strokes, no thick passes, no suppression.
void plot_relative_down(HpglContext& c) {
    PlotState& p = c.plot;
    c.dc.move_to(device_point(p, p.pen_x, p.pen_y));
    // Each pair is an offset from where the previous one left the pen, so offsets (10,0) then
    // (0,10) from (0,0) draw two segments and end at (10,10).
    for (int i = 0; i < c.count; ++i) {
        add_to_pen(p, transform_offset(p, c.pair(i)));
        c.dc.line_to(device_point(p, p.pen_x, p.pen_y));
    }
}

// Absolute polyline from the pen, unless it reaches off the page and such
// drawing is suppressed (the pen then stays).
void plot_absolute_down(HpglContext& c) {
    PlotState& p = c.plot;
    // The pairs are converted in place, so afterwards they hold plotter coordinates;
    // off_page_point is checked only after this conversion.
    transform_points(p, c.work.pairs.data(), c.count);
    if (p.off_page_point && p.suppress_off_page) return;
    draw_polyline(p, c.dc, c.work.pairs.data(), c.count, false);
}

void select_numbered_pen(HpglContext& c, int32_t base) {
    // The pen number is the bank base plus the truncated first value, so BB 3 selects pen 23.
    c.plot.pen_number = base + truncate_coordinate(c.pair(0).x);
    select_pen(c.plot, c.dc, c.plot.pen_number);
}

// Rectangle outline from the pen to corner k, drawn with the pen down.
void draw_rectangle(HpglContext& c, ParameterPair k) {
    PlotState& p = c.plot;
    // The pen is forced down for the outline and its up/down state is restored afterwards, so EA
    // and ER never change PU/PD and leave the pen where it was.
    const bool was_up = p.pen_up;
    p.pen_up = false;
    // Five points close the outline at its start: pen (0,0) and k (100,50) give (0,0), (0,50),
    // (100,50), (100,0), (0,0).
    const ParameterPair corners[] = {{p.pen_x, p.pen_y}, {p.pen_x, k.y}, {k.x, k.y}, {k.x, p.pen_y}, {p.pen_x, p.pen_y}};
    draw_polyline(p, c.dc, corners, 5, false);
    p.pen_up = was_up;
}

void tick(HpglContext& c, bool along_y) {
    PlotState& p = c.plot;
    const ParameterPair saved{p.pen_x, p.pen_y};
    // The tick is built in user units around the pen and converted back, so its length is a share
    // of the P1–P2 span. With P2−P1 = 1000, tick_plus 0.5 and scale 1, it reaches 5 units.
    const ParameterPair u = untransform_point(p, saved);
    if (along_y) {
        const float d = static_cast<float>(p.p2_y - p.p1_y);
        c.pair(0) = {u.x, u.y - d * p.tick_minus / (100 * p.scale_y)};
        c.pair(1) = {u.x, u.y + d * p.tick_plus / (100 * p.scale_y)};
    } else {
        const float d = static_cast<float>(p.p2_x - p.p1_x);
        c.pair(0) = {u.x + d * p.tick_plus / (100 * p.scale_x), u.y};
        c.pair(1) = {u.x - d * p.tick_minus / (100 * p.scale_x), u.y};
    }
    transform_points(p, c.work.pairs.data(), 2);
    // The current pen-up state is passed to draw_polyline, and the pen is put back afterwards, so
    // a tick never moves the pen.
    draw_polyline(p, c.dc, c.work.pairs.data(), 2, p.pen_up);
    move_pen(p, saved);
}

void set_default_p1_p2(PlotState& p) {
    p.p1_x = kDefaultP1X;
    p.p1_y = kDefaultP1Y;
    p.p2_x = kDefaultP2X;
    p.p2_y = kDefaultP2Y;
}

// Arc centres are truncated to whole plotter units.
Point arc_centre(const ParameterPair& p) { return {truncate_coordinate(p.x), truncate_coordinate(p.y)}; }

void arc_to(HpglContext& c, Point centre, float angle) {
    if (c.plot.pen_up) advance_arc(c.plot, centre, angle);
    else draw_arc(c.plot, c.dc, centre, angle);
}

}  // namespace

void handle_pu(HpglContext& c) {
    PlotState& p = c.plot;
    p.pen_up = true;
    // PU with no pairs only lifts the pen; with pairs, both off-page flags are cleared before the
    // move.
    if (c.count == 0) return;
    p.off_page_point = false;
    p.labels_off_page = false;
    if (p.relative_mode) {
        for (int i = 0; i < c.count; ++i) add_to_pen(p, transform_offset(p, c.pair(i)));
    } else {
        transform_points(p, c.work.pairs.data(), c.count);
        // For an absolute move with the pen up, only the last pair decides where the pen ends.
        move_pen(p, c.pair(c.count - 1));
    }
    // The limits are compared with the converted pen position; once set, LB draws nothing until a
    // later PU with pairs clears the flag.
    if (p.pen_x > kLabelLimitX || p.pen_y > kLabelLimitY) p.labels_off_page = true;
}

void handle_pd(HpglContext& c) {
    PlotState& p = c.plot;
    p.pen_up = false;
    if (c.count == 0) {
        // PD with no pairs marks the single point under the pen, unless the last move left the pen
        // off the page.
        if (!p.off_page_point) c.dc.set_pixel(device_point(p, p.pen_x, p.pen_y), p.pen_colour);
        return;
    }
    p.off_page_point = false;
    if (p.relative_mode) plot_relative_down(c);
    else plot_absolute_down(c);
}

void handle_pa(HpglContext& c) {
    PlotState& p = c.plot;
    p.relative_mode = false;
    if (c.count == 0) return;
    p.off_page_point = false;
    // With the pen up the pen just moves to the last pair; with the pen down the pairs are drawn
    // as PD does.
    if (p.pen_up) {
        transform_points(p, c.work.pairs.data(), c.count);
        move_pen(p, c.pair(c.count - 1));
    } else {
        plot_absolute_down(c);
    }
}

void handle_pr(HpglContext& c) {
    PlotState& p = c.plot;
    // Relative mode is set even when no pairs follow, so later PU and PD take offsets.
    p.relative_mode = true;
    if (c.count == 0) return;
    if (p.pen_up) {
        for (int i = 0; i < c.count; ++i) add_to_pen(p, transform_offset(p, c.pair(i)));
    } else {
        plot_relative_down(c);
    }
}

void handle_aa(HpglContext& c) {
    // The sweep is read before the conversion because transform_points rewrites the pairs in
    // place. AA 100,100,90 has three values and gives count 1, so only the centre is converted.
    const float angle = c.pair(1).x;
    transform_points(c.plot, c.work.pairs.data(), c.count);
    arc_to(c, arc_centre(c.pair(0)), angle);
}

// The centre is given relative to the pen, as a displacement like PR's.
void handle_ar(HpglContext& c) {
    const float angle = c.pair(1).x;
    // AR's centre offset is converted like a PR offset and added to the pen.
    const ParameterPair d = transform_offset(c.plot, c.pair(0));
    arc_to(c, arc_centre({c.plot.pen_x + d.x, c.plot.pen_y + d.y}), angle);
}

void handle_ci(HpglContext& c) {
    PlotState& p = c.plot;
    const float r = c.pair(0).x;
    // The radius is scaled as an X offset and its sign dropped, so a negative radius draws the
    // same circle; the circle is centred on the pen, which CI does not move.
    const int32_t radius = truncate_coordinate(std::fabs(transform_offset(p, {r, r}).x));
    const Point centre = device_point(p, p.pen_x, p.pen_y);
    c.dc.ellipse({centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius});
}

void handle_ea(HpglContext& c) {
    c.plot.relative_mode = false;
    if (c.count == 0) return;
    // Only the opposite corner is converted; like PA, EA also switches to absolute mode.
    transform_points(c.plot, c.work.pairs.data(), 1);
    draw_rectangle(c, c.pair(0));
}

void handle_er(HpglContext& c) {
    if (c.count == 0) return;
    // ER's corner is an offset from the pen, and relative_mode is left as it was.
    const ParameterPair d = transform_offset(c.plot, c.pair(0));
    draw_rectangle(c, {c.plot.pen_x + d.x, c.plot.pen_y + d.y});
}

void handle_ew(HpglContext& c) {
    PlotState& p = c.plot;
    if (c.count == 0) return;
    const ParameterPair saved{p.pen_x, p.pen_y};
    const bool was_up = p.pen_up;
    p.pen_up = false;
    p.relative_mode = false;
    const float r = c.pair(0).x;
    float start = c.pair(0).y;
    float sweep = c.pair(1).x;
    // A negative sweep becomes a positive one starting earlier, so start 0 with sweep −90 becomes
    // start −90 with sweep 90, the same wedge.
    if (sweep < 0) {
        start += sweep;
        sweep = -sweep;
    }
    // The centre is the pen in user units; the edge lies at radius r along the start angle and is
    // converted before the pen moves there.
    const ParameterPair centre = untransform_point(p, saved);
    const ParameterPair edge{centre.x + r * std::cos(start / kDegreesPerRadian),
                             centre.y + r * std::sin(start / kDegreesPerRadian)};
    c.pair(0) = edge;
    transform_points(p, c.work.pairs.data(), 1);
    move_pen(p, c.pair(0));
    // The arc from the edge point, then the two radii by PD's rule.
    c.pair(0) = centre;
    c.pair(1) = {sweep, 0};
    // Count 1 makes handle_aa convert only the centre, while pair 1's x carries the sweep.
    c.count = 1;
    handle_aa(c);
    // Pair 0 is set again because handle_aa converted it in place. With relative mode off, PD
    // takes these two user-unit pairs as an absolute polyline.
    c.pair(0) = centre;
    c.pair(1) = edge;
    c.count = 2;
    handle_pd(c);
    // Pen state and position are restored, so EW and WG never move the pen; relative mode stays
    // off, though.
    p.pen_up = was_up;
    move_pen(p, saved);
}

void handle_xt(HpglContext& c) { tick(c, true); }
void handle_yt(HpglContext& c) { tick(c, false); }

void handle_tl(HpglContext& c) {
    c.plot.tick_plus = c.pair(0).x;
    // TL 2 has one value and gives count 0, so tick_plus is 2 and tick_minus 0. TL 2,1 sets both.
    c.plot.tick_minus = c.count != 0 ? c.pair(0).y : 0;
}

void handle_ip(HpglContext& c) {
    PlotState& p = c.plot;
    // One pair moves P1 and carries P2 along so the span is kept: P1 (0,0), P2 (1000,800) and IP
    // 100,100 give P2 (1100,900). The sum is formed in 64 bits, so it cannot overflow int32 before
    // truncation.
    if (c.count == 2) {
        p.p1_x = truncate_coordinate(c.pair(0).x);
        p.p1_y = truncate_coordinate(c.pair(0).y);
        p.p2_x = truncate_coordinate(c.pair(1).x);
        p.p2_y = truncate_coordinate(c.pair(1).y);
    } else if (c.count == 1) {
        const int32_t x = truncate_coordinate(c.pair(0).x), y = truncate_coordinate(c.pair(0).y);
        p.p2_x = truncate_coordinate(static_cast<float>(int64_t{p.p2_x} + x - p.p1_x));
        p.p2_y = truncate_coordinate(static_cast<float>(int64_t{p.p2_y} + y - p.p1_y));
        p.p1_x = x;
        p.p1_y = y;
    } else {
        set_default_p1_p2(p);
    }
    update_scaling(p);
    // Relative character sizes follow P1 and P2, so they are recomputed after every IP.
    if (p.relative_size) set_relative_char_size(p);
}

// One pair sets the X limits only; the Y limits stay as they were.
void handle_sc(HpglContext& c) {
    PlotState& p = c.plot;
    // SC with no pairs turns scaling off.
    p.scaling_on = c.count > 0;
    if (c.count > 0) {
        p.sc_xmin = c.pair(0).x;
        p.sc_xmax = c.pair(0).y;
    }
    if (c.count > 1) {
        p.sc_ymin = c.pair(1).x;
        p.sc_ymax = c.pair(1).y;
    }
    update_scaling(p);
}

void handle_in(HpglContext& c) {
    PlotState& p = c.plot;
    p.tick_plus = p.tick_minus = 0.5f;
    set_default_p1_p2(p);
    p.rotation = 0;
    p.label_terminator = kEtx;
    p.pen_up = true;
    p.relative_mode = false;
    p.scaling_on = false;
    update_scaling(p);
    p.char_height = 0.106f;
    p.char_width = 0.0735f;
    p.direction = 0;
    p.char_set = 0;
    p.relative_size = true;
}

void handle_df(HpglContext& c) { set_plot_defaults(c.plot); }

void handle_sp(HpglContext& c) { select_numbered_pen(c, 0); }
void handle_ba(HpglContext& c) { select_numbered_pen(c, 10); }
void handle_bb(HpglContext& c) { select_numbered_pen(c, 20); }
void handle_bc(HpglContext& c) { select_numbered_pen(c, 30); }
void handle_bd(HpglContext& c) { select_numbered_pen(c, 40); }

// A zero value also passes −1, because read_single reports count 0 for a zero.
void handle_lt(HpglContext& c) { set_line_type(c.plot, c.dc, c.count != 0 ? truncate_coordinate(c.pair(0).x) : -1); }

void handle_ignored(HpglContext&) {}

// What a merged trace's UC became: swallow the next two characters.
void handle_ub(HpglContext& c) {
    // The second character is read only if the first was not the end of the text.
    if (hpgl_next_char(*c.reader) != 0) hpgl_next_char(*c.reader);
}

}  // namespace quelix::hpgl
