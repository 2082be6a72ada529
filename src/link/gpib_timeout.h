// The driver timeout of a GPIB link under the command-line tool's time
// limit: NI-488.2 knows 17 fixed values (T10us to T1000s), set with ibtmo
// by their codes 1 to 17; code 0 (TNONE) waits for ever.
#pragma once

#include <chrono>

namespace quelix {

inline constexpr int kGpibNoTimeout = 0;

// The code of the shortest driver timeout at least `limit` long; 0 without
// a limit, or for one beyond the longest value.
int gpib_timeout_code(std::chrono::milliseconds limit);

// How long one GPIB wait may take under `limit`: the driver's value for it,
// or the limit itself where the driver has none that long; zero for none.
std::chrono::microseconds gpib_wait_limit(std::chrono::milliseconds limit);

}  // namespace quelix
