// quelix-cli: capture and convert without a window.
#pragma once

#include <string>

namespace quelix {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

int run_cli(int argc, char** argv);

// Says what was wrong with the command line on stderr; returns kExitUsage.
int usage_error(const std::string& text);

}  // namespace quelix
