// quelix-cli: capture and convert without a window.
#pragma once

namespace quelix {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

int run_cli(int argc, char** argv);

}  // namespace quelix
