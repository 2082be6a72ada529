/*
 * Converts trace points held as little-endian (real, imaginary) pairs into magnitude and angle in
 * place, then formats the two-port file text. The text begins with a header: the date, raw or
 * corrected, an optional delay line, the option line with the impedance, and the column heads. One
 * CR LF line follows per point, giving the frequency in GHz and four magnitude/angle pairs.
 * Numbers are written with to_chars in shapes that match printf, so the locale never changes the
 * output. TextWriter appends to the caller's vector and reuses one scratch buffer for every
 * number.
 */
#include "capture/s2p_text.h"

#include "core/byte_cursor.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace quelix {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kFullTurn = 360.0;
constexpr double kHalfTurn = 180.0;
constexpr double kHertzPerGigahertz = 1000000000.0;
constexpr int kMagnitudeDecimals = 6;
constexpr int kDelayDecimals = 4;
constexpr int kFrequencyDecimals = 9;
constexpr int kAngleDecimals = 3;
constexpr std::size_t kFrequencyWidth = 14;
constexpr std::size_t kAngleWidth = 8;
constexpr std::size_t kAngleKept = 15;
// Wide enough for "%.9f" of the largest double.
constexpr std::size_t kNumberRoom = 400;

constexpr std::string_view kColumnHeads =
    "!     FREQ        S11M         S11A      S21M         S21A      S12M         S12A      S22M         S22A\r\n";

// A trace point: the real part, then the imaginary part.
constexpr std::size_t kRealAt = 0;
constexpr std::size_t kImaginaryAt = 8;

using NumberText = std::array<char, kNumberRoom>;

// printf's forms through to_chars, which does not depend on the locale;
// printf writes the letters of the exponent form, INF and NAN in capitals.
std::string_view exponent_chars(NumberText& buffer, double value, int decimals) {
    // Writing starts one byte in to leave room for a leading blank. For example, 0.5 with 6
    // decimals becomes " 5.000000E-01", -0.5 becomes "-5.000000E-01", and NaN becomes "NAN" with
    // no blank.
    char* start = buffer.data() + 1;
    char* end = std::to_chars(start, buffer.data() + buffer.size(), value, std::chars_format::scientific, decimals).ptr;
    for (char* c = start; c != end; ++c) {
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    }
    if (value >= 0.0) *--start = ' ';
    return {start, static_cast<std::size_t>(end - start)};
}

std::string_view fixed_chars(NumberText& buffer, double value, int decimals) {
    char* end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals).ptr;
    return {buffer.data(), static_cast<std::size_t>(end - buffer.data())};
}

std::string_view angle_chars(NumberText& buffer, double value) {
    // Angles from atan2 or turned_angle lie within ±180, so they need at most 8 characters, e.g.
    // "-180.000". The 8-wide field then pads 45.5 to "  45.500".
    return fixed_chars(buffer, value, kAngleDecimals).substr(0, kAngleKept);
}

class TextWriter {
public:
    explicit TextWriter(std::vector<uint8_t>& out) : out_(out) {}

    void text(std::string_view s) { out_.insert(out_.end(), s.begin(), s.end()); }
    void right_aligned(std::string_view s, std::size_t width) {
        // Text longer than the width is written whole, and a width of 0 adds no padding.
        if (s.size() < width) out_.insert(out_.end(), width - s.size(), ' ');
        text(s);
    }
    void exponent(double value, int decimals) { text(exponent_chars(buffer_, value, decimals)); }
    void fixed(double value, int decimals, std::size_t width) { right_aligned(fixed_chars(buffer_, value, decimals), width); }
    void angle(double value) { right_aligned(angle_chars(buffer_, value), kAngleWidth); }

private:
    std::vector<uint8_t>& out_;
    NumberText buffer_{};
};

double turned_angle(double angle, double hz, double delay) {
    // Example: angle 10 at 1e9 Hz with a 1e-9 s delay gives a = 550, then 190 after fmod, and 10
    // is returned. A negative a such as -10 becomes 350 and returns 170. The result stays within
    // [-180, 180].
    double a = angle + kHalfTurn + hz * delay * kFullTurn;
    // Whole turns at once: the same result as adding or taking away one turn
    // at a time, without looping over absurd delays.
    if (a < 0.0) {
        a = std::fmod(a, kFullTurn);
        if (a < 0.0) a += kFullTurn;
    } else if (a > kFullTurn) {
        a = std::fmod(a, kFullTurn);
        // A whole number of turns above 360, such as 720, maps to 360 rather than 0, so the result
        // is 180.
        if (a == 0.0) a = kFullTurn;
    }
    return a - kHalfTurn;
}

void write_header(TextWriter& w, const S2pTextInput& in) {
    std::array<char, 64> date{};
    // strftime returns 0 when the text does not fit, and then no date line is written.
    const std::size_t n = std::strftime(date.data(), date.size(), "! DATE  %m/%d/%Y  %H:%M\r\n", &in.now);
    w.text(std::string_view(date.data(), n));
    w.text(in.corrected ? "! CORRECTED  DATA\r\n" : "! RAW  DATA\r\n");
    if (in.ref_plane_extension) {
        w.text("! INCLUDING REFERENCE PLANE EXTENSION\r\n");
        w.text("! PORT1 (S11) DELAY: ");
        w.exponent(in.port1_delay, kDelayDecimals);
        w.text("  PORT2 (S22) DELAY: ");
        w.exponent(in.port2_delay, kDelayDecimals);
        w.text("\r\n");
    }
    w.text("# GHz   S   MA   R ");
    // There is no padding or sign blank, so an impedance of 50 is written as "50.00".
    w.fixed(in.impedance, 2, 0);
    w.text("\r\n");
    w.text(kColumnHeads);
}

}  // namespace

std::string format_exponent(double value, int decimals) {
    NumberText buffer{};
    return std::string(exponent_chars(buffer, value, decimals));
}

std::string format_angle(double value) {
    NumberText buffer{};
    const std::string_view kept = angle_chars(buffer, value);
    return std::string(kept.size() < kAngleWidth ? kAngleWidth - kept.size() : 0, ' ') + std::string(kept);
}

void to_magnitude_angle(std::span<uint8_t> trace, std::span<const uint8_t> frequencies, double delay,
                        bool ref_plane_extension) {
    // The count is bounded by both spans, so the reads and writes stay inside them.
    const std::size_t points = std::min(trace.size() / kTracePointBytes, frequencies.size() / kFrequencyBytes);
    const ByteCursor hertz(frequencies);
    for (std::size_t i = 0; i < points; ++i) {
        const std::size_t at = i * kTracePointBytes;
        const ByteCursor point(std::span<const uint8_t>(trace).subspan(at, kTracePointBytes));
        const double re = point.f64_at(kRealAt);
        const double im = point.f64_at(kImaginaryAt);
        const double magnitude = std::sqrt(re * re + im * im);
        double angle = std::atan2(im, re) * kDegreesPerRadian;
        if (ref_plane_extension) angle = turned_angle(angle, hertz.f64_at(i * kFrequencyBytes), delay);
        // The real slot is overwritten with the magnitude and the imaginary slot with the angle in
        // degrees, which is how write_s2p_text reads them.
        put_le_double(&trace[at + kRealAt], magnitude);
        put_le_double(&trace[at + kImaginaryAt], angle);
    }
}

std::vector<uint8_t> write_s2p_text(const S2pTextInput& in) {
    std::vector<uint8_t> out;
    out.reserve(kS2pHeaderRoom + in.points * kS2pDataLineLength);
    TextWriter w(out);
    write_header(w, in);
    const ByteCursor traces[] = {ByteCursor(in.s11), ByteCursor(in.s21), ByteCursor(in.s12), ByteCursor(in.s22)};
    const ByteCursor frequencies(in.frequencies);
    for (std::size_t i = 0; i < in.points; ++i) {
        // For example, 1.5e9 Hz becomes "1.500000000", padded to 14 characters as "
        // 1.500000000".
        w.fixed(frequencies.f64_at(i * kFrequencyBytes) / kHertzPerGigahertz, kFrequencyDecimals, kFrequencyWidth);
        for (const ByteCursor& trace : traces) {
            const std::size_t point = i * kTracePointBytes;
            w.text(" ");
            // A magnitude is never negative, so after the " " separator it gets a second blank
            // from exponent_chars.
            w.exponent(trace.f64_at(point + kRealAt), kMagnitudeDecimals);
            w.text(" ");
            w.angle(trace.f64_at(point + kImaginaryAt));
        }
        w.text("\r\n");
    }
    return out;
}

}  // namespace quelix
