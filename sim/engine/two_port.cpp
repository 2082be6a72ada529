#include "engine/two_port.h"

#include "engine/random.h"

#include <algorithm>
#include <cmath>

namespace quelix::sim {

namespace {

constexpr double kPi = 3.141592653589793;
// 0.1 dB ripple Chebyshev prototype, third order.
constexpr double kPrototype[3] = {1.0316, 1.1474, 1.0316};
constexpr double kFractionalBandwidth = 0.12;
constexpr double kResonatorLossOhms = 0.6;
constexpr double kNoiseLevel = 0.0006;

struct Abcd {
    Complex a, b, c, d;
};

Abcd operator*(const Abcd& x, const Abcd& y) {
    return {x.a * y.a + x.b * y.c, x.a * y.b + x.b * y.d, x.c * y.a + x.d * y.c, x.c * y.b + x.d * y.d};
}

Abcd series(Complex z) { return {1.0, z, 0.0, 1.0}; }
Abcd shunt(Complex y) { return {1.0, 0.0, y, 1.0}; }

// Out of band the filter reflects almost everything, and noise alone would
// lift |S11| and |S22| above 1, which no passive device shows: the excess is
// folded back inside, so the noise stays noise-like.
Complex passive_reflection(Complex value) {
    const double magnitude = std::abs(value);
    return magnitude <= 1.0 ? value : std::polar(std::max(2.0 - magnitude, 0.0), std::arg(value));
}

}  // namespace

int parameter_index(int parameter) {
    switch (parameter) {
    case kS11: return 0;
    case kS21: return 1;
    case kS12: return 2;
    case kS22: return 3;
    default: return -1;
    }
}

TwoPort::TwoPort(const Model& model) {
    Random random(model.seed);
    // Each seed tunes the filter a little differently, like parts off a line.
    centre_hz_ = 0.5 * (model.start_hz + model.stop_hz) *
                 (1.0 + model.tune_percent / 100.0 + 0.02 * (random.uniform() - 0.5));
    int n = std::clamp(model.points, kMinPoints, kMaxPoints);
    frequencies_.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        frequencies_[static_cast<std::size_t>(i)] =
            model.start_hz + (model.stop_hz - model.start_hz) * i / (n - 1);
    }
    // Error terms of the uncorrected test set: directivity, source match and
    // tracking through the test-port cables.
    const Complex directivity = std::polar(0.018, 1.1);
    const Complex source_match = std::polar(0.06, -0.4);
    const double cable_s = 1.9e-9;
    for (auto& t : corrected_) t.resize(frequencies_.size());
    for (auto& t : raw_) t.resize(frequencies_.size());
    for (std::size_t i = 0; i < frequencies_.size(); ++i) {
        double f = frequencies_[i];
        SParameters s = device_at(f);
        Complex measured[4] = {s.s11, s.s21, s.s12, s.s22};
        for (int k = 0; k < 4; ++k) {
            Complex noise(random.gaussian() * kNoiseLevel, random.gaussian() * kNoiseLevel);
            bool reflection = k == 0 || k == 3;
            Complex value = measured[k] + noise;
            if (reflection) value = passive_reflection(value);
            corrected_[k][i] = value;
            Complex tracking = std::polar(0.93 - 0.02 * f / 1e10, -2.0 * kPi * f * cable_s * (reflection ? 2 : 1));
            raw_[k][i] = reflection ? directivity + tracking * value / (1.0 - source_match * value)
                                    : tracking * value;
        }
    }
}

const std::vector<Complex>& TwoPort::trace(int parameter, bool corrected) const {
    int index = std::max(parameter_index(parameter), 0);
    return corrected ? corrected_[index] : raw_[index];
}

SParameters TwoPort::device_at(double hz) const {
    const double z0 = 50.0;
    const double w0 = 2.0 * kPi * centre_hz_;
    const double w = 2.0 * kPi * std::max(hz, 1.0);
    const Complex j(0.0, 1.0);
    // Low-pass to band-pass transformation: series resonators for g1 and g3,
    // a shunt resonator for g2.
    auto series_resonator = [&](double g) {
        double l = g * z0 / (kFractionalBandwidth * w0);
        double c = kFractionalBandwidth / (g * z0 * w0);
        return series(kResonatorLossOhms + j * w * l + 1.0 / (j * w * c));
    };
    auto shunt_resonator = [&](double g) {
        double c = g / (kFractionalBandwidth * z0 * w0);
        double l = kFractionalBandwidth * z0 / (g * w0);
        return shunt(j * w * c + 1.0 / (j * w * l) + 1.0 / (z0 * 400.0));
    };
    Abcd m = series_resonator(kPrototype[0]) * shunt_resonator(kPrototype[1]) * series_resonator(kPrototype[2]);
    Complex delta = m.a + m.b / z0 + m.c * z0 + m.d;
    SParameters s;
    s.s11 = (m.a + m.b / z0 - m.c * z0 - m.d) / delta;
    s.s21 = 2.0 / delta;
    s.s12 = 2.0 * (m.a * m.d - m.b * m.c) / delta;
    s.s22 = (-m.a + m.b / z0 - m.c * z0 + m.d) / delta;
    // The connectors: 18 mm of line on port 1, 31 mm on port 2.
    double beta = w / (kLightSpeed * kVelocityFactor);
    Complex p1 = std::polar(1.0, -beta * 0.018);
    Complex p2 = std::polar(1.0, -beta * 0.031);
    s.s11 *= p1 * p1;
    s.s22 *= p2 * p2;
    s.s21 *= p1 * p2;
    s.s12 *= p1 * p2;
    return s;
}

}  // namespace quelix::sim
