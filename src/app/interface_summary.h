// The link the Interface dialog chose, in a few words for the status bar:
// "TCP 127.0.0.1:5000", "GPIB0 address 06", "USB 0957:1745".
#pragma once

#include "core/settings.h"

#include <string>

namespace quelix {

std::string interface_summary(const Settings& settings);

// The status line before the first capture.
std::string not_connected_status(const Settings& settings);

}  // namespace quelix
