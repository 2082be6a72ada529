/*
 * Maps a time limit onto the seventeen fixed NI-488.2 timeout codes by scanning kDriverTimeouts
 * for the first entry at least as long, and gpib_wait_limit turns that code back into its
 * duration. For example, 2500 ms first fits the 3 s entry at index 11, giving code 12 and a wait
 * limit of 3,000,000 µs.
 */
#include "link/gpib_timeout.h"

#include <array>

namespace quelix {

namespace {

using std::chrono::microseconds;

// T10us, T30us, T100us ... T1000s: codes 1 to 17.
constexpr std::array<microseconds, 17> kDriverTimeouts{{
    microseconds{10},         microseconds{30},         microseconds{100},        microseconds{300},
    microseconds{1'000},      microseconds{3'000},      microseconds{10'000},     microseconds{30'000},
    microseconds{100'000},    microseconds{300'000},    microseconds{1'000'000},  microseconds{3'000'000},
    microseconds{10'000'000}, microseconds{30'000'000}, microseconds{100'000'000}, microseconds{300'000'000},
    microseconds{1'000'000'000},
}};

}  // namespace

int gpib_timeout_code(std::chrono::milliseconds limit) {
    if (limit.count() <= 0) return kGpibNoTimeout;
    for (std::size_t i = 0; i < kDriverTimeouts.size(); ++i) {
        if (kDriverTimeouts[i] >= limit) return static_cast<int>(i) + 1;
    }
    // Limits beyond the 1000 s entry, such as 2,000,000 ms, get no driver timeout.
    return kGpibNoTimeout;
}

std::chrono::microseconds gpib_wait_limit(std::chrono::milliseconds limit) {
    const int code = gpib_timeout_code(limit);
    // Codes start at 1, so code 12 reads index 11.
    if (code != kGpibNoTimeout) return kDriverTimeouts[static_cast<std::size_t>(code) - 1];
    // Reached for a limit of zero or less, or one longer than 1000 s, so the caller's own limit
    // governs the wait.
    return limit;
}

}  // namespace quelix
