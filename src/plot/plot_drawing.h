// The plotter's drawing primitives on the metafile's drawing context.
#pragma once

#include "gfx/draw_context.h"
#include "plot/hpgl_context.h"
#include "plot/plot_state.h"

namespace quelix {

// Start values of a plot, before the metafile is created.
void reset_plot_state(PlotState& plot);

// DF: default label, scaling, direction, character size and tick settings.
void set_plot_defaults(PlotState& plot);

// The character size relative to P2 - P1 (0.75 % and 1.5 %).
void set_relative_char_size(PlotState& plot);

// Selects pen n: its colour for lines, text colour and the font's ink.
void select_pen(PlotState& plot, DrawContext& dc, int32_t n);

// LT: t is the type, -1 without one. A new pen only when the style changes.
void set_line_type(PlotState& plot, DrawContext& dc, int32_t t);

// From the pen (or the first point) through the points; thick pens (2 and
// above 9) draw four shifted passes first. The pen ends at the last point.
void draw_polyline(PlotState& plot, DrawContext& dc, const ParameterPair* points, int count, bool start_at_first);

// Arc around `centre` by `angle` degrees (counter-clockwise when positive),
// starting at the pen; the pen moves to the arc's end. advance_arc moves
// the pen the same way without drawing.
void draw_arc(PlotState& plot, DrawContext& dc, Point centre, float angle);
void advance_arc(PlotState& plot, Point centre, float angle);

}  // namespace quelix
