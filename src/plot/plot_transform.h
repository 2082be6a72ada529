// From HPGL user units to drawing units and back, in 32-bit floats as the
// plotter computes them. The landscape plot is turned a quarter turn
// clockwise onto the portrait frame.
#pragma once

#include "gfx/draw_types.h"
#include "plot/hpgl_context.h"
#include "plot/plot_state.h"

namespace quelix {

// Coordinates handed to the drawing context are truncated toward zero and
// kept inside GDI's 27-bit range, so no input can overflow them.
inline constexpr int32_t kMaxDeviceCoordinate = (1 << 27) - 1;
int32_t truncate_coordinate(float v);

// (trunc x, page_height - trunc y): drawing units with y up to device y down.
Point device_point(const PlotState& plot, float x, float y);

void update_scaling(PlotState& plot);
// The first `count` pairs, in place; marks off_page_point for user x < -200.
void transform_points(PlotState& plot, ParameterPair* pairs, int count);
ParameterPair transform_offset(const PlotState& plot, ParameterPair d);
ParameterPair untransform_point(const PlotState& plot, ParameterPair p);

}  // namespace quelix
