// Settings overrides given on the quelix-cli command line.
#pragma once

#include "core/settings.h"

#include <QCommandLineParser>

#include <string>
#include <string_view>

namespace quelix {

void add_override_options(QCommandLineParser& parser);

// Applies every override that was given; returns an error text for bad
// usage (unknown name, number out of range), empty on success.
std::string apply_overrides(const QCommandLineParser& parser, Settings& settings);

// The --type name of a capture type ("bitmap" ... "log"); empty for others.
std::string_view capture_type_name(uint16_t capture_type);

}  // namespace quelix
