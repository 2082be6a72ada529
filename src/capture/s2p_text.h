// The S2P file text built from the analyser's trace data: magnitude and
// angle per point, Touchstone-style lines with frequencies in GHz.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <vector>

namespace quelix {

// A trace point is two 8-byte doubles (real, imaginary), least significant
// byte first; a frequency is one.
inline constexpr std::size_t kTracePointBytes = 16;
inline constexpr std::size_t kFrequencyBytes = 8;
// A data line with two-digit exponents; longer only for unusual values.
inline constexpr std::size_t kS2pDataLineLength = 108;
// Room for the lines before the data.
inline constexpr std::size_t kS2pHeaderRoom = 512;

// Mantissa with `decimals` digits and an exponent of two digits (three from
// 100 on), as printf's "%1.<d>E"; one blank before values of 0 and above.
std::string format_exponent(double value, int decimals);
// "%.3f", at most 15 characters kept, right-aligned in 8.
std::string format_angle(double value);

// Turns each point of `trace` into magnitude (over the real part) and angle
// in degrees (over the imaginary part). With the reference plane extension
// the angle is turned by frequency x delay full turns and kept within
// -180 to 180. `frequencies` holds at least as many values as `trace` points.
void to_magnitude_angle(std::span<uint8_t> trace, std::span<const uint8_t> frequencies, double delay,
                        bool ref_plane_extension);

struct S2pTextInput {
    std::tm now{};
    bool corrected = false;
    bool ref_plane_extension = false;
    double port1_delay = 0.0;
    double port2_delay = 0.0;
    double impedance = 0.0;
    std::size_t points = 0;
    // Converted traces (see to_magnitude_angle) and the frequencies in hertz,
    // each holding at least `points` values.
    std::span<const uint8_t> s11, s21, s12, s22, frequencies;
};

// The whole file text; its buffer is sized from the point count.
std::vector<uint8_t> write_s2p_text(const S2pTextInput& input);

}  // namespace quelix
