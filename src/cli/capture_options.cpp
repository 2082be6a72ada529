/*
 * Registers the unattended-capture options on a QCommandLineParser and reads them back into
 * CaptureOptions after parsing. The checks stop at the first bad value and return its error text;
 * an empty text means success. Both time options go through seconds_in, which turns a decimal
 * number of seconds into whole milliseconds.
 */
#include "cli/capture_options.h"

#include <cmath>

namespace quelix {

namespace {

// Longer than any wait or pause a rack asks for, short enough for a clock.
constexpr double kMaxSeconds = 86'400;
// A --repeat above this is refused as bad usage; 0 passes and means until interrupted.
constexpr unsigned long kMaxRepeat = 1'000'000'000;

// A number of seconds, fractions allowed, from 0 to a day.
bool seconds_in(const QString& text, std::chrono::milliseconds& value) {
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // Rejects text that is no number, infinities, NaN, negatives and more than a day. For example,
    // "1.5" becomes 1500 ms, and "0.0004" rounds to 0 ms.
    if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > kMaxSeconds) return false;
    value = std::chrono::milliseconds(std::llround(seconds * 1000));
    return true;
}

std::string bad(const char* option, const QString& text) {
    return "bad --" + std::string(option) + " '" + text.toStdString() + "'";
}

}  // namespace

void add_capture_options(QCommandLineParser& parser) {
    parser.addOptions({
        {"timeout", "End a capture when the link stays silent this long (default 30; 0 waits for ever).",
         "SECONDS"},
        {"repeat", "Capture N times (0: until interrupted).", "N"},
        {"interval", "Start one capture this long after the last one started.", "SECONDS"},
        {"overwrite", "Let repeated captures replace existing files."},
        {"trace", "Append a trace of the link to FILE.", "FILE"},
    });
}

std::string read_capture_options(const QCommandLineParser& parser, CaptureOptions& options) {
    if (parser.isSet("timeout") && !seconds_in(parser.value("timeout"), options.timeout))
        return bad("timeout", parser.value("timeout"));
    if (parser.isSet("repeat")) {
        bool ok = false;
        options.count = parser.value("repeat").toULong(&ok);
        if (!ok || options.count > kMaxRepeat) return bad("repeat", parser.value("repeat"));
        options.repeating = true;
    }
    if (parser.isSet("interval")) {
        // This depends on --repeat having been read first, since that step sets `repeating`.
        if (!options.repeating) return "--interval needs --repeat";
        if (!seconds_in(parser.value("interval"), options.interval)) return bad("interval", parser.value("interval"));
    }
    // Always assigned, so a value set before the call does not survive.
    options.overwrite = parser.isSet("overwrite");
    // Left unset without --trace, so the caller can fall back to the environment's trace file.
    if (parser.isSet("trace")) options.trace = parser.value("trace").toStdString();
    return {};
}

}  // namespace quelix
