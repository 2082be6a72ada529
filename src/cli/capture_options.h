// The options of an unattended capture: how long the link may stay silent,
// how often to capture and how far apart, whether files may be replaced,
// and the trace of the link.
#pragma once

#include <QCommandLineParser>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace quelix {

inline constexpr std::chrono::milliseconds kDefaultCliTimeout{30'000};

struct CaptureOptions {
    // A link wait that sees no byte for this long ends the capture; zero
    // waits for ever.
    std::chrono::milliseconds timeout = kDefaultCliTimeout;
    // --repeat given: a run of captures (count 0: until interrupted).
    bool repeating = false;
    unsigned long count = 1;
    // From the start of one capture to the start of the next.
    std::chrono::milliseconds interval{0};
    bool overwrite = false;
    // --trace, else the environment's trace file.
    std::optional<std::filesystem::path> trace;
};

void add_capture_options(QCommandLineParser& parser);

// Reads them; an error text for bad usage, empty on success.
std::string read_capture_options(const QCommandLineParser& parser, CaptureOptions& options);

}  // namespace quelix
