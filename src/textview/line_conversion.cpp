/*
 * Turns one text line into tab-separated cells. LineConverter copies words and turns blank runs
 * into tabs, while convert_line classifies tabular lines and, for models outside kModernFamily,
 * rescales values in distance and time tables. ExportState carries the unit mode and the prose
 * skip from line to line, so lines must go in document order, starting from start_export_state.
 */
#include "textview/line_conversion.h"

#include "core/settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace quelix {

namespace {

constexpr char kEscape = 27;
constexpr uint16_t kModernFamily = 3;
constexpr std::size_t kLeadingBlanksForCell = 3;
constexpr int kExponentDigits = 3;
constexpr int kMantissaDecimals = 6;

struct UnitFactor {
    std::string_view name;
    double factor;
};

// Distances come out in centimetres, times in nanoseconds. Only a word that
// is exactly one of these is a unit; any other word after a value is a cell
// of its own.
constexpr std::array<UnitFactor, 9> kUnitFactors = {{
    {"cm", 1.0},
    {"mm", 0.1},
    {"km", 100000.0},
    {"ns", 1.0},
    {"ps", 0.001},
    {"us", 1000.0},
    {"ms", 1000000.0},
    {"m", 100.0},
    {"s", 1000000000.0},
}};

// Every byte up to and including the space counts as a blank, so control characters separate words
// just as spaces do.
bool is_blank(char c) { return static_cast<unsigned char>(c) <= 32; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at the start of `word` (sign, digits, point, exponent);
// 0 when the word does not start with one.
double leading_number(std::string_view word) {
    std::size_t end = 0;
    const bool plus = !word.empty() && word[0] == '+';
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) ++end;
    std::size_t digits = 0;
    for (; end < word.size() && is_digit(word[end]); ++end) ++digits;
    if (end < word.size() && word[end] == '.') {
        for (++end; end < word.size() && is_digit(word[end]); ++end) ++digits;
    }
    // With no mantissa digit, as for "-", "." or a word such as "DIST", the value is 0.
    if (digits == 0) return 0.0;
    // The exponent is taken only when a digit follows the e and its sign, so "2.5e" and "2.5e+"
    // both parse as 2.5.
    if (end < word.size() && (word[end] == 'e' || word[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < word.size() && (word[exponent] == '+' || word[exponent] == '-')) ++exponent;
        if (exponent < word.size() && is_digit(word[exponent])) {
            end = exponent;
            while (end < word.size() && is_digit(word[end])) ++end;
        }
    }
    // from_chars takes no plus sign and, unlike strtod, ignores the locale.
    const std::string_view number = word.substr(plus ? 1 : 0, end - (plus ? 1 : 0));
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large gives infinity and too small 0, as strtod has it.
        const std::size_t e = number.find_first_of("eE");
        // number contains an exponent only when a digit follows the e, so number[e + 1] is in
        // range; "1e-400" gives 0 and "1e400" gives infinity.
        const bool tiny = e != std::string_view::npos && number[e + 1] == '-';
        const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        value = number.starts_with('-') ? -magnitude : magnitude;
    }
    return value;
}

// Exact, case-sensitive match: "mm" is a unit, but "MM" and "mm," are not.
const UnitFactor* unit_named(std::string_view word) {
    for (const UnitFactor& unit : kUnitFactors) {
        if (word == unit.name) return &unit;
    }
    return nullptr;
}

enum class LineClass { data, header, column_title };

// Walks one line; the output grows as the steps consume the input.
class LineConverter {
public:
    LineConverter(std::string_view in, std::string& out) : in_(in), out_(out) {}

    bool at_end() const { return pos_ >= in_.size(); }
    bool starts(std::string_view text) const { return in_.substr(pos_).starts_with(text); }
    void skip(std::size_t count) { pos_ = std::min(pos_ + count, in_.size()); }
    void emit(std::string_view text) { out_.append(text); }

    std::size_t skip_blanks() {
        const std::size_t start = pos_;
        while (!at_end() && is_blank(in_[pos_])) ++pos_;
        return pos_ - start;
    }
    std::string_view next_word() const {
        std::size_t end = pos_;
        while (end < in_.size() && !is_blank(in_[end])) ++end;
        return in_.substr(pos_, end - pos_);
    }
    std::string_view copy_word() {
        const std::string_view word = next_word();
        out_.append(word);
        pos_ += word.size();
        return word;
    }
    // A run of blanks between words becomes one tab; at the end it goes.
    void blanks_to_tab() {
        // For example, "2.5   mm" becomes "2.5", tab, "mm", while "2.5   " at the end of a line
        // becomes just "2.5".
        if (skip_blanks() > 0 && !at_end()) out_.push_back('\t');
    }

private:
    std::string_view in_;
    std::string& out_;
    std::size_t pos_ = 0;
};

std::size_t drop(std::string& out) {
    out.clear();
    return 0;
}

}  // namespace

ExportState start_export_state(uint16_t capture_type) {
    // Tabular exports start with skip set, so lines before the first header line are dropped;
    // other types keep every line.
    return ExportState{UnitMode::none, capture_type == kCaptureTabular};
}

std::size_t strip_escapes(std::string_view line, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != kEscape) {
            out.push_back(line[i]);
        } else if (i + 1 == line.size()) {
            out.push_back(' ');
        } else {
            ++i;
        }
    }
    return out.size();
}

std::string format_scientific(double value) {
    std::array<char, 64> buffer{};
    // Six decimals in scientific form: 0.25 gives "2.500000e-01".
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::scientific, kMantissaDecimals);
    std::string text(buffer.data(), result.ptr);
    const std::size_t e = text.find('e');
    if (e == std::string::npos) return text;  // inf or nan
    // Digits after the e and its sign: "2.500000e-01" has 2, so one 0 is inserted to give
    // "2.500000e-001"; "e+300" already has three and stays as it is.
    const std::size_t digits = text.size() - (e + 2);
    if (digits < kExponentDigits) text.insert(e + 2, kExponentDigits - digits, '0');
    return text;
}

std::size_t convert_line(std::string_view in, std::string& out, uint16_t capture_type,
                         uint16_t model_family, ExportState& state) {
    out.clear();
    LineConverter line(in, out);

    const std::size_t leading = line.skip_blanks();
    if (line.at_end()) return 0;
    // Fewer than kLeadingBlanksForCell leading blanks are only indentation and add no cell.
    if (leading >= kLeadingBlanksForCell) line.emit("\t");  // an empty first cell

    LineClass line_class = LineClass::data;
    if (capture_type == kCaptureTabular) {
        // A header line ends any prose skip; a line starting with "POWER" counts as a header only
        // for kModernFamily models.
        if ((line.starts("POWER") && model_family == kModernFamily) || line.starts("PNT")) {
            state.skip = false;
            line_class = LineClass::header;
        } else if (line.starts("!") || line.starts("VNA") || line.starts("TRACE")) {
            state.skip = true;
            return drop(out);
        } else if (line.starts("#")) {
            line_class = LineClass::column_title;
        }
    } else if (capture_type == kCaptureS2p) {
        // In S2P output a leading "!" or "#" stays in one cell with the following word instead of
        // being split off by a tab: "!   DATE" starts as "! DATE".
        const std::string_view rest = in.substr(leading);
        if (rest.size() >= 4 && rest[0] == '!' && is_blank(rest[1]) && is_blank(rest[2]) && is_blank(rest[3])) {
            line.emit("! ");
            line.skip(4);
        } else if (line.starts("! ") || line.starts("# ")) {
            line.emit(rest.substr(0, 2));
            line.skip(2);
        }
    }
    // A skip set by an earlier line drops this line too, whether it is a column title or data.
    if (state.skip) return drop(out);

    line.copy_word();
    line.blanks_to_tab();
    if (line.at_end()) return out.size();

    const bool units = model_family != kModernFamily;
    if (units && line_class == LineClass::header) {
        // Each table's header names its domain; a frequency table after a
        // distance one must not have its values rewritten as distances.
        state.unit_mode = line.starts("DISTANCE") ? UnitMode::distance
                          : line.starts("TIME")   ? UnitMode::time
                                                  : UnitMode::none;
    } else if (units && line_class == LineClass::column_title && state.unit_mode != UnitMode::none) {
        // Example in a distance table: "#  DIST  S11" becomes "#", tab, "cm", tab, "DIST", tab,
        // "S11".
        line.emit(state.unit_mode == UnitMode::distance ? "cm\t" : "ns\t");
    }

    const std::size_t value_start = out.size();
    const double value = leading_number(line.copy_word());
    line.blanks_to_tab();

    // Example in a distance table: "1  2.5  mm  -3.1" gives "1", tab, "2.500000e-001", tab,
    // "-3.1", since 2.5 mm is 0.25 cm.
    if (units && line_class == LineClass::data && state.unit_mode != UnitMode::none) {
        const std::string_view next = line.next_word();
        const UnitFactor* unit = line.at_end() ? nullptr : unit_named(next);
        out.resize(value_start);
        out.append(format_scientific(unit ? value * unit->factor : value));
        if (line.at_end()) return out.size();
        // The resize also removed the tab that blanks_to_tab wrote after the value, so each branch
        // below writes a new one.
        if (unit) {
            line.skip(next.size());
            line.blanks_to_tab();
        } else {
            out.push_back('\t');  // the word after the value stays whole, in the next cell
        }
    }

    while (!line.at_end()) {
        line.copy_word();
        line.blanks_to_tab();
    }
    return out.size();
}

}  // namespace quelix
