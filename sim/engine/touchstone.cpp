/*
 * Writes the sweep as Touchstone text. Comment lines name the model, date and data kind, the
 * option line gives the reference impedance, and then one row per point holds the frequency in GHz
 * and magnitude-angle pairs. model.corrected picks corrected or raw traces for every column, and
 * every line ends in CR LF.
 */
#include "engine/touchstone.h"

#include "engine/report_format.h"

namespace quelix::sim {

namespace {

// "%.6E" with a blank in front of values that are not negative, so that
// every column has the same width.
std::string magnitude(double value) { return (value >= 0 ? " " : "") + format("%.6E", value); }

}  // namespace

std::string touchstone(const Model& model, const TwoPort& device) {
    Timestamp t = timestamp(model);
    std::string out;
    out += "! " + report_model_name(model) + "  SN " + serial_number(model) + "  " + firmware_text(model) + "\r\n";
    out += "! DATE  " + report_date(t) + "  " + report_time(t).substr(0, 5) + "\r\n";
    out += model.corrected ? "! CORRECTED  DATA\r\n" : "! RAW  DATA\r\n";
    out += format("# GHz   S   MA   R %.2f\r\n", model.impedance_ohms);
    out += "!     FREQ        S11M         S11A      S21M         S21A      S12M         S12A      S22M         S22A\r\n";
    const auto& f = device.frequencies();
    // Touchstone's two-port column order, which differs from the S11, S21, S12, S22 numbering only
    // in being fixed here.
    const int order[4] = {kS11, kS21, kS12, kS22};
    for (std::size_t i = 0; i < f.size(); ++i) {
        out += format("%14.9f", f[i] / 1e9);
        for (int parameter : order) {
            Complex value = device.trace(parameter, model.corrected)[i];
            // Linear magnitude, not dB, as "MA" requires: 0.5 prints as " 5.000000E-01".
            out += " " + magnitude(std::abs(value)) + format(" %8.3f", to_degrees(value));
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace quelix::sim
