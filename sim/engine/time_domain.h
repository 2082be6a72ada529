// The analyser's time-domain option: a trace transformed from frequency to
// time (or, for reflections, to distance along the line).
#pragma once

#include "engine/two_port.h"

#include <vector>

namespace quelix::sim {

struct TimePoint {
    double seconds;
    Complex response;
};

// `count` points from start_s to stop_s, Hann-windowed inverse transform of
// the trace.
std::vector<TimePoint> to_time_domain(const std::vector<double>& hz, const std::vector<Complex>& trace,
                                      double start_s, double stop_s, int count);

// One-way distance of a reflection seen after `seconds` (the round trip).
inline double reflection_distance_m(double seconds) { return seconds * kLightSpeed * kVelocityFactor / 2.0; }

}  // namespace quelix::sim
