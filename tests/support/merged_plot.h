// A plot of 34 merged traces of 1601 points, as the benchmarks and the
// screen line tests draw it.
#pragma once

#include <cmath>
#include <string>

namespace quelix::test {

inline constexpr int kMergedTraces = 34;
inline constexpr int kMergedPoints = 1601;

// Graticule and annotation as an analyser plots them, then the traces with
// the trace pens BA0 ... BD3, each one polyline.
inline std::string merged_plot() {
    std::string text = "IN;DF;SC0,1000,0,1000;SP1;";
    for (int i = 0; i <= 10; ++i) {
        text += "PU" + std::to_string(i * 100) + ",0;PD" + std::to_string(i * 100) + ",1000;";
        text += "PU0," + std::to_string(i * 100) + ";PD1000," + std::to_string(i * 100) + ";";
    }
    text += "PU0,1020;LBCH1 S21 log MAG 10 dB/ REF 0 dB\x03PU0,-30;LBSTART 0.050 GHz      STOP 20.050 GHz\x03";
    const char* banks[] = {"BA", "BB", "BC", "BD"};
    for (int t = 0; t < kMergedTraces; ++t) {
        text += std::string(banks[t / 10]) + std::to_string(t % 10) + ";PU0,500;PD";
        for (int p = 0; p < kMergedPoints; ++p) {
            const double x = 1000.0 * p / (kMergedPoints - 1);
            const double y = 500 + 300 * std::sin(p * 0.02 + t * 0.3) * std::exp(-p / 2000.0) + t * 5;
            text += std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y));
            text += p + 1 < kMergedPoints ? "," : ";";
        }
        text += "PU;";
    }
    return text;
}

}  // namespace quelix::test
