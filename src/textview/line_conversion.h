// One line of a text document on its way out as spreadsheet rows: escape
// pairs removed, runs of blanks turned into tabs, the prose of tabular data
// dropped, distances and times rewritten in centimetres and nanoseconds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quelix {

enum class UnitMode { none, distance, time };

// Carried from line to line through one export.
struct ExportState {
    UnitMode unit_mode = UnitMode::none;
    bool skip = false;  // tabular prose before the next "PNT" header
};

// The state an export of `capture_type` starts with.
ExportState start_export_state(uint16_t capture_type);

// Copies `line` without its ESC pairs; an ESC at the very end becomes a blank.
std::size_t strip_escapes(std::string_view line, std::string& out);

// The tab-separated form of one line; 0 (and an empty `out`) drops the line.
std::size_t convert_line(std::string_view in, std::string& out, uint16_t capture_type,
                         uint16_t model_family, ExportState& state);

// "%.6e" with at least three exponent digits, as 1.250000e+000.
std::string format_scientific(double value);

}  // namespace quelix
