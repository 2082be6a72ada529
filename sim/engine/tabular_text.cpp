/*
 * Builds the analyser's printed tabular report from a swept two-port. Each section helper turns
 * the device's traces into header strings and one formatted line per point, and tabular_text then
 * lays the sections out with or without page headers. All sections are built before any text is
 * written, so page_header can repeat a section's GATING, TRACE and column lines on every
 * continuation page. With headers a form feed ends each section and starts each continuation page,
 * and page numbers run on across sections. page_header_text reuses the same MODEL, START and DELAY
 * APERTURE lines for a graphics page.
 */
#include "engine/tabular_text.h"

#include "engine/report_format.h"
#include "engine/time_domain.h"

#include <algorithm>
#include <cmath>

namespace quelix::sim {

namespace {

// Every line, blank ones included, gets CR LF through append_line.
constexpr const char* kLineEnd = "\r\n";
// Share of the sweep span quoted as the delay aperture, printed as 1.000 % of the span.
constexpr double kApertureFraction = 0.01;
// 21 steps from -20 to 0 dBm make 1 dBm per step: step 5 is -20 + 20·5/20 = -15 dBm.
constexpr int kPowerSteps = 21;
constexpr double kPowerStartDbm = -20.0;
constexpr double kPowerStopDbm = 0.0;

// One block of the report, held as finished lines so that a page break can repeat everything above
// the data.
struct Section {
    std::string gating;                 // the GATING line
    std::vector<std::string> traces;    // TRACE lines
    std::string columns;                // the "PNT" (or "POWER") line
    std::string units;                  // the "# " line
    std::vector<std::string> data;
    std::vector<std::string> notes;     // "!" lines after the data
};

// First sweep point at or above the device's centre frequency. With points at 1, 2 and 3 GHz, a
// 2.4 GHz centre gives index 2, and a 5 GHz centre (lower_bound at end) is clamped to 2 as well.
// The sweep must not be empty.
std::size_t centre_index(const TwoPort& device) {
    const auto& f = device.frequencies();
    auto it = std::lower_bound(f.begin(), f.end(), device.centre_hz());
    return std::min(static_cast<std::size_t>(it - f.begin()), f.size() - 1);
}

std::string marker_note(const TwoPort& device, int parameter) {
    std::size_t m = centre_index(device);
    // Always the corrected trace, whatever CORRECTION the table above it shows.
    Complex value = device.trace(parameter, true)[m];
    return format("! MARKER 1   %s   %.3f dB   %.2f deg", grouped_frequency(device.frequencies()[m]).c_str(),
                  to_db(value), to_degrees(value));
}

Section frequency_section(const Model& model, const TwoPort& device) {
    Section s;
    s.gating = "GATING: OFF";
    s.traces = {format("TRACE 1: S21  LOG MAG  10.00 dB/DIV  REF 0.000 dB  CORRECTION: %s", model.corrected ? "ON" : "OFF"),
                "TRACE 2: S11  LOG MAG  10.00 dB/DIV  REF 0.000 dB"};
    s.columns = "PNT      FREQUENCY        S21 MAG    S21 PHASE      S11 MAG    S11 PHASE";
    s.units = "#          (MHz)            (dB)        (deg)         (dB)        (deg)";
    const auto& f = device.frequencies();
    const auto& s21 = device.trace(kS21, model.corrected);
    const auto& s11 = device.trace(kS11, model.corrected);
    for (std::size_t i = 0; i < f.size(); ++i) {
        // The point number is left-aligned from 1, and hertz become MHz: 1.5e9 Hz prints as
        // 1500.000000.
        s.data.push_back(format("%-4zu   %14.6f   %10.3f   %10.2f   %10.3f   %10.2f", i + 1, f[i] / 1e6, to_db(s21[i]),
                                to_degrees(s21[i]), to_db(s11[i]), to_degrees(s11[i])));
    }
    s.notes = {marker_note(device, kS21)};
    return s;
}

Section distance_section(const Model& model, const TwoPort& device, int points) {
    Section s;
    // The transform window in round-trip seconds. The GATING line quotes the narrower -0.2 ns to
    // 1.0 ns instead.
    const double start_s = -0.5e-9, stop_s = 4.5e-9;
    // Round-trip time becomes one-way distance: 1.0e-9 s × 299792458 × 0.7 / 2 ≈ 0.105 m.
    s.gating = format("GATING: ON   START: %s   STOP: %s", distance(reflection_distance_m(-0.2e-9)).c_str(),
                      distance(reflection_distance_m(1.0e-9)).c_str());
    s.traces = {"TRACE 3: S11  LOG MAG  10.00 dB/DIV  REF 0.000 dB  LOWPASS IMPULSE  HANN WINDOW"};
    s.columns = "PNT      DISTANCE         S11 MAG";
    s.units = "#                           (dB)";
    // The number of points comes from the caller, capped there at the sweep length.
    auto points_out = to_time_domain(device.frequencies(), device.trace(kS11, model.corrected), start_s, stop_s, points);
    for (std::size_t i = 0; i < points_out.size(); ++i) {
        s.data.push_back(format("%-4zu   %14s   %10.3f", i + 1,
                                distance(reflection_distance_m(points_out[i].seconds)).c_str(),
                                to_db(points_out[i].response)));
    }
    return s;
}

Section time_section(const Model& model, const TwoPort& device, int points) {
    Section s;
    s.gating = "GATING: OFF";
    s.traces = {"TRACE 4: S21  LOG MAG  10.00 dB/DIV  REF 0.000 dB  BANDPASS IMPULSE  HANN WINDOW"};
    s.columns = "PNT      TIME             S21 MAG";
    s.units = "#                           (dB)";
    // Transmission uses its own window, -2 ns to 18 ns, and prints time in engineering units
    // rather than distance.
    auto points_out = to_time_domain(device.frequencies(), device.trace(kS21, model.corrected), -2e-9, 18e-9, points);
    for (std::size_t i = 0; i < points_out.size(); ++i) {
        s.data.push_back(format("%-4zu   %14s   %10.3f", i + 1, engineering(points_out[i].seconds, "s").c_str(),
                                to_db(points_out[i].response)));
    }
    return s;
}

// Family 3 sweeps the source power at the marker frequency: the filter's
// insertion loss stays, a little compression sets in near the top.
Section power_section(const Model& model, const TwoPort& device) {
    Section s;
    s.gating = "GATING: OFF";
    s.traces = {"TRACE 1: S21  LOG MAG  1.00 dB/DIV  REF 0.000 dB  POWER SWEEP"};
    s.columns = "POWER          S21 MAG    S21 PHASE";
    s.units = "#  (dBm)         (dB)        (deg)";
    // Every row starts from the same S21 value at the centre point; only the power-dependent
    // offsets change.
    Complex at_centre = device.trace(kS21, model.corrected)[centre_index(device)];
    for (int i = 0; i < kPowerSteps; ++i) {
        double dbm = kPowerStartDbm + (kPowerStopDbm - kPowerStartDbm) * i / (kPowerSteps - 1);
        // drive runs from 0 at -20 dBm to 1 at 0 dBm. Magnitude drops by 0.4·drive⁴ dB and phase
        // rises by 1.5·drive³ degrees: at -15 dBm (drive 0.25) the drop is 0.0016 dB, and at 0 dBm
        // it is 0.4 dB with +1.5 deg.
        double drive = (dbm - kPowerStartDbm) / (kPowerStopDbm - kPowerStartDbm);
        s.data.push_back(format("%-7.2f   %10.3f   %10.2f", dbm, to_db(at_centre) - 0.4 * std::pow(drive, 4),
                                to_degrees(at_centre) + 1.5 * std::pow(drive, 3)));
    }
    // A fixed point at 70 % of the range, -20 + 0.7·20 = -6 dBm, where 0.4·0.7⁴ ≈ 0.096 dB.
    s.notes = {format("! COMPRESSION 0.1 dB AT %.2f dBm", kPowerStartDbm + 0.7 * (kPowerStopDbm - kPowerStartDbm))};
    return s;
}

void append_line(std::string& out, const std::string& line) { out += line + kLineEnd; }

// Model name padded to 9 columns and firmware to 8; only the first five characters of report_time
// are kept.
std::string model_line(const Model& model) {
    Timestamp t = timestamp(model);
    return format("MODEL: %-9s  SERIAL: %s  FIRMWARE: %-8s  %s  %s", report_model_name(model).c_str(),
                  serial_number(model).c_str(), firmware_text(model).c_str(), report_date(t).c_str(),
                  report_time(t).substr(0, 5).c_str());
}

// Reads the first and last points, so the sweep must not be empty; IF BW is fixed text.
std::string sweep_line(const TwoPort& device) {
    const auto& f = device.frequencies();
    return "START: " + grouped_frequency(f.front()) + "   STOP: " + grouped_frequency(f.back()) +
           format("   POINTS: %zu   IF BW: 1 kHz", f.size());
}

// The aperture is 1 % of the span: a 1 GHz to 3 GHz sweep gives 20 MHz.
std::string aperture_line(const TwoPort& device) {
    const auto& f = device.frequencies();
    double span = f.back() - f.front();
    return format("DELAY APERTURE: %.3f %%  (%s)    SMOOTHING: OFF", 100.0 * kApertureFraction,
                  engineering(span * kApertureFraction, "Hz").c_str());
}

void page_header(std::string& out, const Model& model, const TwoPort& device, const Section& s, int page) {
    // The model line is padded to 72 columns so that "Page n" lines up on every page.
    append_line(out, format("%-72s  Page %d", model_line(model).c_str(), page));
    append_line(out, sweep_line(device));
    append_line(out, aperture_line(device));
    append_line(out, s.gating);
    append_line(out, "");
    for (const std::string& line : s.traces) append_line(out, line);
    append_line(out, "");
    append_line(out, s.columns);
    append_line(out, s.units);
}

}  // namespace

std::string tabular_text(const Model& model, const TwoPort& device, bool headers) {
    const bool family3 = model.family == 3;
    // A 51-point sweep gives 51 time-domain points; a 201-point sweep is capped at 101.
    const int time_points = std::min(static_cast<int>(device.frequencies().size()), kTimeDomainPoints);
    std::vector<Section> sections = {frequency_section(model, device), distance_section(model, device, time_points),
                                     time_section(model, device, time_points)};
    if (family3) sections.push_back(power_section(model, device));

    std::string out;
    // The family 3 marker leads the output with or without headers.
    if (family3) append_line(out, kFamily3Marker);
    int page = 1;
    for (const Section& s : sections) {
        // Without headers no page breaks or form feeds are written, only the column lines, data
        // and notes.
        if (!headers) {
            append_line(out, s.columns);
            append_line(out, s.units);
        } else {
            // Family 3 gets a title line here in place of the page-start escape; continuation
            // pages carry neither.
            if (family3) {
                append_line(out, report_model_name(model) + "  VECTOR NETWORK ANALYZER  SN " + serial_number(model) +
                                     "  " + firmware_text(model));
            } else {
                out += kPageStart;
            }
            page_header(out, model, device, s, page);
        }
        int on_page = 0;
        for (const std::string& line : s.data) {
            // After 48 data lines a form feed and the header with the next page number follow: a
            // 101-line section runs 48 + 48 + 5 over three pages.
            if (headers && on_page == kDataLinesPerPage) {
                out += '\f';
                page_header(out, model, device, s, ++page);
                on_page = 0;
            }
            append_line(out, line);
            ++on_page;
        }
        // Notes are not counted in on_page, so they can run past a full page of 48 lines.
        for (const std::string& note : s.notes) append_line(out, note);
        if (headers) {
            // The page number advances here, so the next section's header starts on a fresh page
            // number.
            out += '\f';
            ++page;
        }
    }
    // The printer reset closes families 0 to 2, both with and without headers.
    if (!family3) out += kPrinterReset;
    return out;
}

// No page number, blank lines or column lines; GATING is always OFF and the channel line is fixed.
std::string page_header_text(const Model& model, const TwoPort& device) {
    std::string out;
    append_line(out, model_line(model));
    append_line(out, sweep_line(device));
    append_line(out, aperture_line(device));
    append_line(out, "GATING: OFF");
    append_line(out, "CH1: S21  LOG MAG  10.00 dB/  REF 0.000 dB     CH2: S11  LOG MAG  10.00 dB/  REF 0.000 dB");
    return out;
}

}  // namespace quelix::sim
