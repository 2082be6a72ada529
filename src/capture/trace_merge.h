// Several plotter traces in one plot: the pen-2 trace of a new plot is
// inserted into the plot already shown, under a trace pen of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quelix {

// The HPGL that closes a plot.
inline constexpr std::string_view kPlotEndMarker = "SC;IW;PU0,0;SP;";

struct TraceSpan {
    std::size_t start = 0;
    std::size_t length = 0;
};

// The text drawn with pen 2: from the first "SP2" up to the next pen
// selection or the plot end marker. Without one before the marker, the span
// is empty and starts at the marker (or at the end of a plot without one).
TraceSpan find_trace_span(std::span<const uint8_t> plot);

// The old plot with the new plot's pen-2 span inserted after the old plot's
// own span (or before its end marker). The span's "SP2" becomes the next
// trace pen and its "UC" commands "UB", which the interpreter passes over.
// Nothing when no memory can be had for the merged plot.
std::optional<std::vector<uint8_t>> merge_hpgl_trace(std::span<const uint8_t> old_plot,
                                                     std::span<const uint8_t> new_plot, uint16_t& trace_pen_counter);

}  // namespace quelix
