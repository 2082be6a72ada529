// The command-line tool's host: messages on stderr, one line per line, and,
// when stderr is a terminal, a progress line while a block arrives. A run
// fails at its first message or at Ctrl+C: no file is replaced after that.
#pragma once

#include "core/headless_host.h"

#include <cstdint>
#include <string>

namespace quelix {

class CliHost : public HeadlessHost {
public:
    CliHost();

    void show_message(std::string_view text) override;
    void block_progress(uint64_t received, uint64_t announced) override;
    // Ctrl+C stops encoding and writing too; any message fails the run.
    bool stop_requested() const override;
    bool run_failed() const override { return !messages.empty(); }

    // Every line of every later message starts with "`name`: ", so that a
    // run over many files says which one each message is about.
    void name_messages_after(std::string name) { name_ = std::move(name); }

private:
    void end_progress_line();

    std::string name_;
    bool terminal_;
    bool progress_shown_ = false;
    int last_percent_ = -1;
};

}  // namespace quelix
