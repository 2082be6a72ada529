// The analyser's printed reports of trace data: tabular data ("ODAT"), the
// printer-graphics page header ("OHDR").
#pragma once

#include "engine/model.h"
#include "engine/two_port.h"

#include <string>

namespace quelix::sim {

inline constexpr int kDataLinesPerPage = 48;
inline constexpr int kTimeDomainPoints = 101;
// ESC "*" starts a printed page on families 0 to 2; ESC "E" resets the printer.
inline constexpr const char* kPageStart = "\x1b*p0x0Y\x1b" "3\x24";
inline constexpr const char* kPrinterReset = "\x1b" "E";
inline constexpr const char* kFamily3Marker = "##3";

// Sections in the frequency domain, the distance domain (port-1 reflection)
// and the time domain (transmission); family 3 adds a power sweep. With
// headers each section starts a page (with ESC "*" on families 0 to 2, a
// title line on family 3) under a header of MODEL, START, DELAY APERTURE,
// GATING and TRACE lines ending in the "PNT" and "# " column lines; long
// sections go on after a form feed under the same header. Without headers
// (family 3 after HD0) only the column lines and data remain.
std::string tabular_text(const Model& model, const TwoPort& device, bool headers);

// The few header lines a printed graphics page carries.
std::string page_header_text(const Model& model, const TwoPort& device);

}  // namespace quelix::sim
