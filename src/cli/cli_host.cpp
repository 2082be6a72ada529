#include "cli/cli_host.h"

#include <cstdio>
#include <unistd.h>

namespace quelix {

CliHost::CliHost() : HeadlessHost(true), terminal_(isatty(STDERR_FILENO) == 1) {}

void CliHost::end_progress_line() {
    if (!progress_shown_) return;
    std::fputc('\n', stderr);
    progress_shown_ = false;
    last_percent_ = -1;
}

void CliHost::show_message(std::string_view text) {
    // A message after a cut-off block starts on a line of its own.
    end_progress_line();
    HeadlessHost::show_message(text);
}

void CliHost::block_progress(uint64_t received, uint64_t announced) {
    if (!terminal_ || announced == 0) return;
    // Redrawn only when the percentage moves: small receives come fast.
    const int percent = static_cast<int>(received >= announced ? 100 : received * 100 / announced);
    if (percent == last_percent_) return;
    last_percent_ = percent;
    std::fprintf(stderr, "\rReceived %llu of %llu bytes (%d%%)", static_cast<unsigned long long>(received),
                 static_cast<unsigned long long>(announced), percent);
    std::fflush(stderr);
    progress_shown_ = true;
    if (received >= announced) end_progress_line();
}

}  // namespace quelix
