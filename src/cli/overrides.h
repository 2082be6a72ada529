// Settings overrides given on the quelix-cli command line.
#pragma once

#include "core/settings.h"

#include <QCommandLineParser>

#include <string>

namespace quelix {

void add_override_options(QCommandLineParser& parser);

// Applies every override that was given; returns an error text for bad
// usage (unknown name, number out of range), empty on success.
std::string apply_overrides(const QCommandLineParser& parser, Settings& settings);

}  // namespace quelix
