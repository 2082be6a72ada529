/*
 * Turns plotter operations into drawing calls and keeps PlotState in step with them. Pen selection
 * and line type both rebuild the selected drawing pen from the state's colour and style, deleting
 * the one it replaces, so plot.drawing_pen holds the single created pen. Polylines and arcs take
 * points in drawing units with y up, convert them with device_point and leave the pen position at
 * their end.
 */
#include "plot/plot_drawing.h"

#include "plot/pen_colours.h"
#include "plot/plot_transform.h"

#include <cmath>

namespace quelix {
namespace {

constexpr float kDegreesPerRadian = 57.29579f;
constexpr float kPi = 3.141592f;
constexpr float kTwoPi = 6.283184f;
constexpr int kThickShifts[] = {-2, -1, 1, 2};

// Pen 2 and every pen above 9 count as thick.
bool thick_pen(int32_t n) { return n == 2 || n > 9; }

void replace_drawing_pen(PlotState& plot, DrawContext& dc) {
    const ObjectId pen = dc.create_pen(plot.line_style, 1, plot.pen_colour);
    dc.select_object(pen);
    // The new pen is selected before the old one is deleted, so the context never holds a deleted
    // pen; 0 means none has been created yet.
    if (plot.drawing_pen != 0) dc.delete_object(plot.drawing_pen);
    plot.drawing_pen = pen;
}

// The shift moves both x and y, so each pass is offset diagonally.
void draw_pass(DrawContext& dc, Point start, const Point* points, int count, int shift) {
    dc.move_to({start.x + shift, start.y + shift});
    for (int i = 0; i < count; ++i) dc.line_to({points[i].x + shift, points[i].y + shift});
}

struct ArcEnd {
    float x, y, radius;
};

ArcEnd arc_end(const PlotState& plot, Point centre, float angle) {
    float dx = plot.pen_x - static_cast<float>(centre.x);
    const float dy = plot.pen_y - static_cast<float>(centre.y);
    // A zero dx would divide by zero; the tiny value makes a pen straight above the centre give an
    // angle near pi/2.
    if (dx == 0) dx = 0.0001f;
    float a0 = std::atan(dy / dx);
    if (dx < 0) a0 += kPi;
    // atan covers only -pi/2..pi/2; adding pi for dx < 0 and 2 pi for negatives puts a0 in [0, 2
    // pi). Example: centre (0,0), pen (0,100), angle 90 gives a0 near pi/2, a1 near pi, end near
    // (-100, 0), r 100.
    if (a0 < 0) a0 += kTwoPi;
    const float a1 = a0 + angle / kDegreesPerRadian;
    const float r = std::sqrt(dx * dx + dy * dy);
    return {static_cast<float>(centre.x) + r * std::cos(a1), static_cast<float>(centre.y) + r * std::sin(a1), r};
}

}  // namespace

void reset_plot_state(PlotState& plot) {
    // Only the pen colours survive the reset; scaling is then recomputed from the defaults.
    const PenColourTable pens = plot.pen_colours;
    plot = PlotState{};
    plot.pen_colours = pens;
    update_scaling(plot);
}

void set_relative_char_size(PlotState& p) {
    // With the default P1 and P2 this gives 10000 * 0.0075 / 900, about 0.083, and 7200 * 0.015 /
    // 900, 0.12.
    p.char_width = static_cast<float>(p.p2_x - p.p1_x) * 0.0075f / 900;
    p.char_height = static_cast<float>(p.p2_y - p.p1_y) * 0.015f / 900;
}

void set_plot_defaults(PlotState& p) {
    p.label_terminator = kEtx;
    p.relative_mode = false;
    p.scaling_on = false;
    update_scaling(p);
    p.direction = 0;
    p.char_set = 0;
    p.relative_size = true;
    set_relative_char_size(p);
    p.tick_plus = p.tick_minus = 0.5f;
}

void select_pen(PlotState& plot, DrawContext& dc, int32_t n) {
    plot.pen_colour = pen_colour(plot.pen_colours, n);
    replace_drawing_pen(plot, dc);
    dc.set_text_colour(plot.pen_colour);
    plot.font_ink = plot.pen_colour;
}

void set_line_type(PlotState& plot, DrawContext& dc, int32_t t) {
    PenStyle style = PenStyle::solid;
    if (t == 0 || t == 1) style = PenStyle::dot;
    else if (t == 2 || t == 3) style = PenStyle::dash;
    else if (t == 4 || t == 5) style = PenStyle::dash_dot;
    else if (t == 6) style = PenStyle::dash_dot_dot;
    // Types -1 and above 6 draw solid; an unchanged style keeps the current pen rather than
    // creating another.
    if (style == plot.line_style) return;
    plot.line_style = style;
    replace_drawing_pen(plot, dc);
}

void draw_polyline(PlotState& plot, DrawContext& dc, const ParameterPair* points, int count, bool start_at_first) {
    // The bound keeps writes inside the device array; nothing is drawn or moved on an empty list.
    if (count <= 0 || count > kParameterPairs) return;
    const Point start = start_at_first ? device_point(plot, points[0].x, points[0].y)
                                       : device_point(plot, plot.pen_x, plot.pen_y);
    Point device[kParameterPairs];
    for (int i = 0; i < count; ++i) device[i] = device_point(plot, points[i].x, points[i].y);
    if (thick_pen(plot.pen_number))
        for (int shift : kThickShifts) draw_pass(dc, start, device, count, shift);
    draw_pass(dc, start, device, count, 0);
    // The pen position stays in drawing units, not device units.
    plot.pen_x = points[count - 1].x;
    plot.pen_y = points[count - 1].y;
}

void draw_arc(PlotState& plot, DrawContext& dc, Point centre, float angle) {
    const ArcEnd e = arc_end(plot, centre, angle);
    const int32_t r = truncate_coordinate(e.radius);
    // The box is in device y-down: with page height 10500, centre (1000, 2000) and r 100 it is
    // (900, 8400, 1100, 8600).
    const Rect box{centre.x - r, plot.page_height - (centre.y + r), centre.x + r, plot.page_height - (centre.y - r)};
    const Point pen = device_point(plot, plot.pen_x, plot.pen_y);
    const Point end = device_point(plot, e.x, e.y);
    // A positive angle passes pen then end, a negative one end then pen, so one arc call serves
    // both turning directions.
    if (angle >= 0) dc.arc(box, pen, end);
    else dc.arc(box, end, pen);
    plot.pen_x = e.x;
    plot.pen_y = e.y;
}

void advance_arc(PlotState& plot, Point centre, float angle) {
    const ArcEnd e = arc_end(plot, centre, angle);
    plot.pen_x = e.x;
    plot.pen_y = e.y;
}

}  // namespace quelix
