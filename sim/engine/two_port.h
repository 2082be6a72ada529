// The device under test: a three-resonator band-pass filter between two
// short lengths of line, as the analyser would measure it. Traces come back
// corrected (the calibrated S-parameters plus a little noise) or raw (seen
// through the uncorrected test set).
#pragma once

#include "engine/model.h"

#include <complex>
#include <vector>

namespace quelix::sim {

using Complex = std::complex<double>;

inline constexpr double kLightSpeed = 299792458.0;
inline constexpr double kVelocityFactor = 0.7;  // of the cables and connectors

// S-parameter numbers as the analyser names them.
inline constexpr int kS11 = 11, kS21 = 21, kS12 = 12, kS22 = 22;

struct SParameters {
    Complex s11, s21, s12, s22;
};

class TwoPort {
public:
    explicit TwoPort(const Model& model);

    // The N point frequencies of the sweep, in hertz.
    const std::vector<double>& frequencies() const { return frequencies_; }
    // One trace of N points; parameter is 11, 21, 12 or 22.
    const std::vector<Complex>& trace(int parameter, bool corrected) const;
    double centre_hz() const { return centre_hz_; }

private:
    SParameters device_at(double hz) const;

    double centre_hz_;
    std::vector<double> frequencies_;
    std::vector<Complex> corrected_[4];
    std::vector<Complex> raw_[4];
};

// Index 0..3 of 11, 21, 12, 22; -1 for anything else.
int parameter_index(int parameter);

inline double to_db(Complex value) { return 20.0 * std::log10(std::max(std::abs(value), 1e-12)); }
inline double to_degrees(Complex value) { return std::arg(value) * 57.29577951308232; }

}  // namespace quelix::sim
