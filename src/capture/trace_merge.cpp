/*
 * Finds the text a plot draws with pen 2 and splices a new plot's pen-2 text into an old plot.
 * find_trace_span looks for the first "SP2" and ends the span at the next "SP" or at the plot end
 * marker. merge_hpgl_trace runs it on both plots and copies the old plot around the new span. It
 * then rewrites the copied span in place: its pen selection and its "UC" commands. The caller's
 * pen counter goes to next_trace_pen only when a non-empty span was inserted.
 */
#include "capture/trace_merge.h"

#include "plot/pen_colours.h"

#include <algorithm>
#include <new>

namespace quelix {

namespace {

constexpr std::string_view kTracePenSelect = "SP2";
constexpr std::string_view kPenSelect = "SP";
constexpr std::string_view kUserCharacter = "UC";
constexpr char kSkippedUserCharacter = 'B';

// Gives text.size() both when nothing is found and when `from` lies past the end, so callers
// compare positions instead of testing for a separate not-found value.
std::size_t find(std::span<const uint8_t> text, std::string_view what, std::size_t from = 0) {
    if (from > text.size()) return text.size();
    const auto at = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), what.begin(), what.end());
    return static_cast<std::size_t>(at - text.begin());
}

}  // namespace

TraceSpan find_trace_span(std::span<const uint8_t> plot) {
    const std::size_t end = find(plot, kPlotEndMarker);
    const std::size_t start = find(plot, kTracePenSelect);
    // With "SP2" at 40 and the marker at 30, the result is {30, 0}. With neither present, start
    // and end both equal the size, and the length below comes out as 0.
    if (start > end) return {end, 0};
    // Searching from start + 1 passes over the "SP" of "SP2" itself: "SP2" at 10 and the next "SP"
    // at 50 give {10, 40}.
    const std::size_t next_pen = std::min(find(plot, kPenSelect, start + 1), end);
    return {start, next_pen - start};
}

std::optional<std::vector<uint8_t>> merge_hpgl_trace(std::span<const uint8_t> old_plot,
                                                     std::span<const uint8_t> new_plot, uint16_t& trace_pen_counter) {
    const TraceSpan old_span = find_trace_span(old_plot);
    // For an empty old span this is the marker position, so the new trace lands just before the
    // end marker.
    const std::size_t insert_at = old_span.start + old_span.length;
    const TraceSpan span = find_trace_span(new_plot);
    std::vector<uint8_t> merged;
    try {
        // Reserving the full merged size here keeps the inserts below from reallocating, so lack
        // of memory shows up only at this point.
        merged.reserve(old_plot.size() + span.length + 1);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    merged.insert(merged.end(), old_plot.begin(), old_plot.begin() + static_cast<std::ptrdiff_t>(insert_at));
    const std::size_t trace_start = merged.size();
    const auto trace = new_plot.subspan(span.start, span.length);
    merged.insert(merged.end(), trace.begin(), trace.end());
    merged.insert(merged.end(), old_plot.begin() + static_cast<std::ptrdiff_t>(insert_at), old_plot.end());

    const auto inserted = std::span(merged).subspan(trace_start, span.length);
    if (!inserted.empty()) {
        const std::string_view pen = next_trace_pen(trace_pen_counter);
        // A non-empty span starts with "SP2", so these are the bytes overwritten; a longer pen
        // text is cut to three characters.
        std::copy_n(pen.begin(), std::min(pen.size(), kTracePenSelect.size()), inserted.begin());
    }
    // Only the inserted text is changed; "UC" in the old plot stays as it was.
    for (std::size_t i = 0; i + 1 < inserted.size(); ++i) {
        if (inserted[i] == kUserCharacter[0] && inserted[i + 1] == kUserCharacter[1]) inserted[i + 1] = kSkippedUserCharacter;
    }
    return merged;
}

}  // namespace quelix
