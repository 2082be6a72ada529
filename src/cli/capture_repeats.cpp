/*
 * Runs a capture callback for numbers 1, 2, ... and spaces the starts by the interval, measured on
 * the steady clock. The run stops at the last number, at a callback's stop_run, at Ctrl+C, or at
 * once on bad usage. Failed captures are reported with their wall-clock start time only in a
 * repeating run. The result is failed when any capture failed.
 */
#include "cli/capture_repeats.h"

#include "cli/cli.h"
#include "cli/interrupt.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

namespace quelix {

namespace {

using Clock = std::chrono::steady_clock;

// How often a pause between captures looks for Ctrl+C.
constexpr std::chrono::milliseconds kPauseStep{50};

void report_failed(unsigned long number, unsigned long count, std::chrono::system_clock::time_point started) {
    const std::time_t t = std::chrono::system_clock::to_time_t(started);
    std::tm local{};
    localtime_r(&t, &local);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    // A count of 0 is an open-ended run, so no "of N" is printed.
    if (count == 0) std::fprintf(stderr, "quelix-cli: capture %lu failed (started %s)\n", number, when);
    else std::fprintf(stderr, "quelix-cli: capture %lu of %lu failed (started %s)\n", number, count, when);
}

// False when Ctrl+C came first.
bool pause_until(Clock::time_point until) {
    while (!interrupt_requested()) {
        const Clock::time_point now = Clock::now();
        if (now >= until) return true;
        // Sleeps at most 50 ms at a time so Ctrl+C is seen within one step; the last step shrinks
        // to the time left.
        std::this_thread::sleep_for(std::min<Clock::duration>(kPauseStep, until - now));
    }
    return false;
}

}  // namespace

int run_captures(const CaptureOptions& options, const std::function<CaptureResult(unsigned long number)>& capture) {
    install_interrupt_handler();
    bool failed = false;
    for (unsigned long number = 1; options.count == 0 || number <= options.count; ++number) {
        const Clock::time_point started = Clock::now();
        // The wall clock serves only the failure report; pacing uses the steady time above.
        const auto started_at = std::chrono::system_clock::now();
        const CaptureResult result = capture(number);
        if (result.status == kExitUsage) return kExitUsage;
        if (result.status != kExitOk) {
            failed = true;
            if (options.repeating) report_failed(number, options.count, started_at);
        }
        // Checked before pausing, so no interval is waited after the last capture.
        if (result.stop_run || interrupt_requested() || number == options.count) break;
        // With a 10 s interval and a 4 s capture, the pause is 6 s; a capture longer than the
        // interval lets the next one start at once.
        if (!pause_until(started + options.interval)) break;
    }
    return failed ? kExitFailed : kExitOk;
}

}  // namespace quelix
