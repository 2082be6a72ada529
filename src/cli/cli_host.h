// The command-line tool's host: messages on stderr, one line per line, and,
// when stderr is a terminal, a progress line while a block arrives. A run
// fails at its first message or at Ctrl+C: no file is replaced after that.
#pragma once

#include "core/headless_host.h"

#include <cstdint>

namespace quelix {

class CliHost : public HeadlessHost {
public:
    CliHost();

    void show_message(std::string_view text) override;
    void block_progress(uint64_t received, uint64_t announced) override;
    // Ctrl+C stops encoding and writing too; any message fails the run.
    bool stop_requested() const override;
    bool run_failed() const override { return !messages.empty(); }

private:
    void end_progress_line();

    bool terminal_;
    bool progress_shown_ = false;
    int last_percent_ = -1;
};

}  // namespace quelix
