/*
 * Formats numbers, dates and times for annotation and reports; each helper prints through format,
 * which runs vsnprintf into a std::string.
 */
#include "engine/report_format.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace quelix::sim {

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    // Measures on a copy, because args cannot be reused once vsnprintf has consumed it; a negative
    // count gives an empty string.
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    // size() + 1 counts the terminating null, which vsnprintf writes into the byte std::string
    // keeps past its end.
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    va_end(args);
    return out;
}

std::string grouped_frequency(double hz) {
    // 2e9 Hz prints "2.000000000"; a blank goes before fraction digits 4 and 7, giving "2.000 000
    // 000".
    std::string digits = format("%.9f", hz / 1e9);
    std::size_t point = digits.find('.');
    std::string out = digits.substr(0, point + 1);
    for (std::size_t i = point + 1; i < digits.size(); ++i) {
        if (i > point + 1 && (i - point - 1) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return out + " GHz";
}

std::string query_number(double value) { return format("%.4E", value); }

std::string report_date(const Timestamp& t) { return format("%02d/%02d/%04d", t.month, t.day, t.year); }

std::string report_time(const Timestamp& t) { return format("%02d:%02d:%02d", t.hour, t.minute, t.second); }

std::string engineering(double value, const char* unit) {
    struct Prefix {
        double scale;
        const char* name;
    };
    static constexpr Prefix kPrefixes[] = {{1e9, "G"},  {1e6, "M"},  {1e3, "k"},  {1.0, ""},
                                           {1e-3, "m"}, {1e-6, "u"}, {1e-9, "n"}, {1e-12, "p"}};
    const double magnitude = std::fabs(value);
    // Zero takes the empty prefix and tiny values default to "p"; otherwise the first scale not
    // above the magnitude wins, so 3.1e-9 stops at 1e-9.
    const Prefix* chosen = magnitude == 0.0 ? &kPrefixes[3] : &kPrefixes[std::size(kPrefixes) - 1];
    for (const Prefix& p : kPrefixes) {
        if (magnitude != 0.0 && magnitude >= p.scale) {
            chosen = &p;
            break;
        }
    }
    return format("%.3f %s%s", value / chosen->scale, chosen->name, unit);
}

std::string distance(double metres) {
    double magnitude = std::fabs(metres);
    // 0.5 gives "500.000 mm", 12 gives "12.000 m" and 1500 gives "1.500 km".
    if (magnitude < 1.0) return format("%.3f mm", metres * 1e3);
    if (magnitude < 1e3) return format("%.3f m", metres);
    return format("%.3f km", metres / 1e3);
}

}  // namespace quelix::sim
