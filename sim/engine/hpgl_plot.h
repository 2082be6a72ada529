// The plot the analyser sends to a pen plotter ("OHGL").
#pragma once

#include "engine/model.h"
#include "engine/two_port.h"

#include <string>

namespace quelix::sim {

// Drawn by an analyser: the instrument logo off the page.
inline constexpr const char* kLogoSignature =
    "PU-207,2,PD;PA-231,14,-231,18,-227,18,-226,19,-226,21,-207,21,-207,17,-225,17,-225,15,-207,6,-207,2,";
inline constexpr const char* kPlotEnd = "SC;IW;PU0,0;SP;";

// HPGL text: set-up, graticule (pen 5), frame and ticks (pen 4), annotation
// (pens 1 and 3), the S21 trace with all N points and its marker symbol
// (pen 2), ending with the plot end sequence. Families 2 and 3 also draw
// their logo beside the page.
std::string hpgl_plot(const Model& model, const TwoPort& device);

}  // namespace quelix::sim
