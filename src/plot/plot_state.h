// The HPGL plotter state; its fields come with the HPGL interpreter.
#pragma once

namespace quelix {

struct PlotState {};

}  // namespace quelix
