/*
 * Builds the analyser's pen-plotter output as one HPGL string. Coordinates are user units set by
 * SC, with a box of 10 by 8 divisions inside. The parts are appended in a fixed order: set-up,
 * optional logo, grid, frame and ticks, labels, trace and marker, then the end sequence. Each part
 * picks its own pen with SP before it draws.
 */
#include "engine/hpgl_plot.h"

#include "engine/report_format.h"

#include <algorithm>

namespace quelix::sim {

namespace {

// User units after SC: 10000 across, 7200 up; the graticule inside.
constexpr int kLeft = 1000, kRight = 9000, kBottom = 1000, kTop = 6600;
constexpr int kDivisionsX = 10, kDivisionsY = 8;
constexpr double kDbPerDivision = 10.0;
constexpr char kEtx = '\x03';

// Division i in user units: grid_x(5) is 1000 + 8000*5/10 = 5000, and grid_y(4) is 1000 + 5600*4/8
// = 3800.
int grid_x(int i) { return kLeft + (kRight - kLeft) * i / kDivisionsX; }
int grid_y(int i) { return kBottom + (kTop - kBottom) * i / kDivisionsY; }

// 0 dB sits on the top line, and each 10 dB down moves one 700-unit division: -20 dB gives 6600 -
// 1400 = 5200. Values below -80 dB are clamped to the bottom line, and values above 0 dB to the
// top.
int trace_y(double db) {
    double y = kTop + db / kDbPerDivision * (kTop - kBottom) / kDivisionsY;
    return static_cast<int>(std::clamp(y, static_cast<double>(kBottom), static_cast<double>(kTop)));
}

void label(std::string& out, int x, int y, const std::string& text) {
    // LB text runs until the ETX character.
    out += format("PU%d,%d;LB", x, y) + text + kEtx + "\n";
}

void logo(std::string& out) {
    out += "SP1;";
    out += kLogoSignature;
    out += "-231,14;PU-215,8;PD-215,16,-209,16,-209,8;PU;\n";
}

void graticule(std::string& out) {
    out += "SP5;LT1;\n";
    for (int i = 1; i < kDivisionsX; ++i) {
        // The vertical lines alternate direction, so each one starts at the end where the previous
        // one finished.
        out += i % 2 ? format("PU%d,%d;PD%d,%d;", grid_x(i), kBottom, grid_x(i), kTop)
                     : format("PU%d,%d;PD%d,%d;", grid_x(i), kTop, grid_x(i), kBottom);
    }
    out += "\n";
    for (int i = 1; i < kDivisionsY; ++i) {
        out += format("PU%d,%d;PD%d,%d;", kLeft, grid_y(i), kRight, grid_y(i));
    }
    out += "PU;LT;\n";
}

void frame_and_ticks(std::string& out) {
    out += "SP4;";
    out += format("PU%d,%d;PD%d,%d,%d,%d,%d,%d,%d,%d;PU;\n", kLeft, kBottom, kRight, kBottom, kRight, kTop, kLeft,
                  kTop, kLeft, kBottom);
    out += "TL1.5,0;";
    for (int i = 1; i < kDivisionsX; ++i) out += format("PA%d,%d;XT;", grid_x(i), kBottom);
    out += "\n";
    for (int i = 1; i < kDivisionsY; ++i) out += format("PA%d,%d;YT;", kLeft, grid_y(i));
    out += "PU;\n";
}

void annotation(std::string& out, const Model& model, const TwoPort& device) {
    const auto& f = device.frequencies();
    out += "SP3;SI0.19,0.27;DI1,0;\n";
    label(out, kLeft, 6900, format("CH1  S21  LOG MAG  %.2f dB/  REF %.3f dB", kDbPerDivision, 0.0));
    out += "SP1;SR0.9,1.8;\n";
    label(out, kLeft, 600, "START " + grouped_frequency(f.front()));
    label(out, 6100, 600, "STOP " + grouped_frequency(f.back()));
    if (model.corrected) label(out, 9200, 6400, "Cor");
    for (int i = 0; i <= kDivisionsY; ++i) {
        // Scale labels run from -80 on the bottom line (i = 0) up to 0 on the top line, each drawn
        // 40 units below its line.
        label(out, 560, grid_y(i) - 40, format("%4.0f", -kDbPerDivision * (kDivisionsY - i)));
    }
    out += "DI0,1;";
    label(out, 300, 3200, "S21 dB");
    out += "DI1,0;\n";
    label(out, kLeft, 200, model_name(model) + "  " + firmware_text(model) + "  SN " + serial_number(model));
}

void trace(std::string& out, const TwoPort& device) {
    const auto& data = device.trace(kS21, true);
    const std::size_t n = data.size();
    auto x_of = [n](std::size_t i) {
        // Points are spread evenly across the box and rounded to the nearest unit: with 201
        // points, point 100 lands at 5000. The span is divided by n - 1, so n must be at least 2.
        return kLeft + static_cast<int>(static_cast<double>(i) * (kRight - kLeft) / static_cast<double>(n - 1) + 0.5);
    };
    out += "SP2;PU;";
    out += format("PA%d,%d;PD;PA", x_of(0), trace_y(to_db(data[0])));
    // Sixteen points a line, each line a whole PA command: a line end closes
    // a plotter's parameter list.
    for (std::size_t i = 1; i < n; ++i) {
        // Points 1, 17, 33 and so on open a PA list without a leading comma. After points 16, 32
        // and so on, the command is closed and a new PA begins, unless that was the last point.
        const bool starts_command = (i - 1) % 16 == 0;
        out += format(starts_command ? "%d,%d" : ",%d,%d", x_of(i), trace_y(to_db(data[i])));
        if (i % 16 == 0 && i + 1 < n) out += ";\nPA";
    }
    out += ";PU;\n";
    // Marker 1 nearest the filter's centre: a triangle drawn as a
    // user-defined character above the trace, numbered beside it.
    const auto& f = device.frequencies();
    // This is the first frequency at or above the filter centre. If the centre lies beyond the
    // sweep, the index is n and is pulled back to the last point.
    std::size_t m = static_cast<std::size_t>(std::lower_bound(f.begin(), f.end(), device.centre_hz()) - f.begin());
    m = std::min(m, n - 1);
    out += format("PA%d,%d;UC-4,8,99,8,0,-4,-8,-4,8,-99;", x_of(m), trace_y(to_db(data[m])));
    out += "SR0.7,1.4;";
    label(out, x_of(m) + 60, trace_y(to_db(data[m])) + 150, "1");
    label(out, 6100, 6300, format("1: %.3f dB  ", to_db(data[m])) + grouped_frequency(f[m]));
}

}  // namespace

std::string hpgl_plot(const Model& model, const TwoPort& device) {
    // IN and DF reset the plotter, IP sets its scaling points, and SC maps them to 0..10000 by
    // 0..7200 user units.
    std::string out = "IN;DF;IP250,279,10250,7479;SC0,10000,0,7200;\n";
    if (model.family >= 2) logo(out);
    graticule(out);
    frame_and_ticks(out);
    annotation(out, model, device);
    trace(out, device);
    out += "SP1;PU;\n";
    out += kPlotEnd;
    return out;
}

}  // namespace quelix::sim
