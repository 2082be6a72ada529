// Host without a desktop: records every beep and message for tests and, for
// the command-line tool, prints messages to stderr one line per line.
#pragma once

#include "core/host.h"

#include <functional>
#include <string>
#include <vector>

namespace quelix {

class HeadlessHost : public Host {
public:
    explicit HeadlessHost(bool echo_to_stderr = false) : echo_(echo_to_stderr) {}

    void beep() override;
    void show_message(std::string_view text) override;
    void set_wait_cursor() override { wait_cursor_ = true; }
    void restore_cursor() override { wait_cursor_ = false; }
    bool wait_cursor_shown() const override { return wait_cursor_; }
    void pump_one_message() override;
    void pump_messages() override;

    // Runs on every pump: how a test or the CLI's signal flag reaches a wait.
    std::function<void()> on_pump;

    int beeps = 0;
    std::vector<std::string> messages;
    int pumps = 0;

private:
    bool echo_;
    bool wait_cursor_ = false;
};

}  // namespace quelix
