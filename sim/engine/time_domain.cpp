/*
 * Turns a frequency trace into a response over time by summing Hann-weighted phasors directly at
 * each requested time, one full pass over the sweep per output point.
 */
#include "engine/time_domain.h"

#include <cmath>

namespace quelix::sim {

std::vector<TimePoint> to_time_domain(const std::vector<double>& hz, const std::vector<Complex>& trace,
                                      double start_s, double stop_s, int count) {
    constexpr double kTwoPi = 6.283185307179586;
    const std::size_t n = std::min(hz.size(), trace.size());
    std::vector<double> window(n);
    double weight = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        // Zero at both ends and 1 in the middle; a single point gets weight 1.
        window[i] = n > 1 ? 0.5 - 0.5 * std::cos(kTwoPi * static_cast<double>(i) / static_cast<double>(n - 1)) : 1.0;
        weight += window[i];
    }
    std::vector<TimePoint> out;
    for (int k = 0; k < count; ++k) {
        // count 1 gives start_s alone; count 0 or less gives an empty result.
        double t = count > 1 ? start_s + (stop_s - start_s) * k / (count - 1) : start_s;
        Complex sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) sum += window[i] * trace[i] * std::polar(1.0, kTwoPi * hz[i] * t);
        // Dividing by the window sum makes a flat trace of 1 give 1 at t = 0.
        out.push_back({t, weight > 0 ? sum / weight : sum});
    }
    return out;
}

}  // namespace quelix::sim
