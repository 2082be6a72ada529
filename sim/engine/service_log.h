// The analyser's service log ("OSL"): its event history, oldest first.
#pragma once

#include "engine/model.h"

#include <string>

namespace quelix::sim {

inline constexpr int kServiceLogEntries = 160;
inline constexpr int kLogLinesPerPage = 50;

// Unformatted (power-on default, and all the older firmware knows): one
// tab-separated line per entry. Formatted ("FMT1"): pages under a heading,
// columns aligned with blanks, a form feed between pages.
std::string service_log(const Model& model, bool formatted);

}  // namespace quelix::sim
