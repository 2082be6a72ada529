// Every pump hook a test installs keeps the safety check: a link wait that
// never ends is aborted after the limit instead of hanging the suite.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

namespace quelix::test {

inline constexpr std::chrono::seconds kPumpSafetyLimit{20};

// `hook` on every pump; from `limit` on, the wait is also asked to abort.
inline std::function<void()> guarded_pump(uint16_t& abort_request, std::function<void()> hook = {},
                                          std::chrono::seconds limit = kPumpSafetyLimit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    return [&abort_request, give_up, hook = std::move(hook)] {
        if (hook) hook();
        if (std::chrono::steady_clock::now() > give_up) abort_request = 1;
    };
}

}  // namespace quelix::test
