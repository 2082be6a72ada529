// A run of captures for a test rack: one, or --repeat N of them (N = 0:
// until interrupted) --interval apart, from the start of one to the start
// of the next. Ctrl+C ends the run once the capture in progress has written
// its file or given up; a second Ctrl+C ends the program at once.
#pragma once

#include "cli/capture_options.h"

#include <functional>

namespace quelix {

struct CaptureResult {
    int status = 0;         // the exit status of this capture alone
    bool stop_run = false;  // no further captures (a file not overwritten)
};

// Runs `capture(number)` for number 1, 2, ... as the options ask. In a run of
// repeats every capture that fails is reported with its number and start
// time. Returns the exit status: bad usage at once, else 1 when any capture
// failed.
int run_captures(const CaptureOptions& options, const std::function<CaptureResult(unsigned long number)>& capture);

}  // namespace quelix
