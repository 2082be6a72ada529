/*
 * Converts HPGL user coordinates to drawing units and back. update_scaling derives the scales,
 * offsets and user x range from P1, P2 and the SC limits, and must run again after any of them
 * changes. transform_points then makes user y the drawing x and mirrored user x the drawing y, and
 * untransform_point reverses this.
 */
#include "plot/plot_transform.h"

#include <cmath>

namespace quelix {

int32_t truncate_coordinate(float v) {
    // The negated comparison also catches NaN, which maps to 0; minus infinity clamps to the
    // negative limit.
    if (!(v > -kMaxDeviceCoordinate)) return std::isnan(v) ? 0 : -kMaxDeviceCoordinate;
    if (v > kMaxDeviceCoordinate) return kMaxDeviceCoordinate;
    return static_cast<int32_t>(v);
}

Point device_point(const PlotState& plot, float x, float y) {
    return {truncate_coordinate(x), plot.page_height - truncate_coordinate(y)};
}

void update_scaling(PlotState& p) {
    if (!p.scaling_on) {
        p.scale_x = p.scale_y = 1;
        p.offset_x = p.offset_y = 0;
        p.user_x_low = 0;
        p.user_x_high = static_cast<float>(kPlotterWidth);
        return;
    }
    float dx = p.sc_xmax - p.sc_xmin;
    float dy = p.sc_ymax - p.sc_ymin;
    // A zero SC range would make the scale infinite, so it is widened to 0.001.
    if (dx == 0) dx = 0.001f;
    if (dy == 0) dy = 0.001f;
    p.scale_x = static_cast<float>(p.p2_x - p.p1_x) / dx;
    p.scale_y = static_cast<float>(p.p2_y - p.p1_y) / dy;
    p.offset_x = p.scale_x * p.sc_xmin;
    p.offset_y = p.scale_y * p.sc_ymin;
    // The user x at the plotter's left and right edges: SC 0..100 with the default P1 and P2 gives
    // scale 100, low -2.5 and high 102.5.
    p.user_x_low = p.sc_xmin - static_cast<float>(p.p1_x) / p.scale_x;
    p.user_x_high = p.sc_xmax + static_cast<float>(kPlotterWidth - p.p2_x) / p.scale_x;
}

void transform_points(PlotState& p, ParameterPair* pairs, int count) {
    for (int i = 0; i < count; ++i) {
        ParameterPair& q = pairs[i];
        // The test uses user x before transforming.
        if (q.x < -200) p.off_page_point = true;
        const float x = p.scale_y * q.y + static_cast<float>(p.p1_y) - p.offset_y;
        // Example with scaling off and the default P1: user (0, 0) becomes (279, 10750).
        const float y = static_cast<float>(p.p1_x) + p.scale_x * (p.user_x_low + p.user_x_high - q.x) - p.offset_x;
        q = {x, y};
    }
}

// Relative offsets are scaled and turned only, with no translation.
ParameterPair transform_offset(const PlotState& p, ParameterPair d) { return {p.scale_y * d.y, -p.scale_x * d.x}; }

ParameterPair untransform_point(const PlotState& p, ParameterPair q) {
    const float user_y = (q.x - static_cast<float>(p.p1_y) + p.offset_y) / p.scale_y;
    const float user_x = p.user_x_low + p.user_x_high - (q.y - static_cast<float>(p.p1_x) + p.offset_x) / p.scale_x;
    return {user_x, user_y};
}

}  // namespace quelix
