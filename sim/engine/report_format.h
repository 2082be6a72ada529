// Number formats the analyser uses in its annotation and reports.
#pragma once

#include "engine/model.h"

#include <string>

namespace quelix::sim {

// "2.000 000 000 GHz": hertz as GHz with the digits grouped in threes.
std::string grouped_frequency(double hz);
// "%.4E" as the analyser answers numeric queries, e.g. "1.2500E-10".
std::string query_number(double value);
// "03/14/2024" and "10:22:05".
std::string report_date(const Timestamp& t);
std::string report_time(const Timestamp& t);
// A value with an engineering unit prefix: (3.1e-9, "s") gives "3.100 ns",
// (2e7, "Hz") "20.000 MHz".
std::string engineering(double value, const char* unit);
// A distance the way the analyser prints it: mm below a metre, then m, km.
std::string distance(double metres);
// printf into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace quelix::sim
