#include "cli/cli_host.h"

#include "cli/interrupt.h"
#include "core/block_progress.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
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
    if (name_.empty()) return HeadlessHost::show_message(text);
    // A line that names the file by its title already names it once, by
    // the name it was given.
    const std::string title = std::filesystem::path(name_).filename().string() + ": ";
    std::string named;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        if (line.starts_with(title)) line.remove_prefix(title.size());
        named.append(name_).append(": ").append(line).append("\n");
        start = end + 1;
    }
    HeadlessHost::show_message(named.empty() ? name_ + ":" : named);
}

bool CliHost::stop_requested() const { return interrupt_requested(); }

void CliHost::block_progress(uint64_t received, uint64_t announced) {
    if (!terminal_ || announced == 0) return;
    // Redrawn only when the percentage moves: small receives come fast.
    const int percent = block_percent(received, announced);
    if (percent == last_percent_) return;
    last_percent_ = percent;
    std::fprintf(stderr, "\r%s", block_progress_text(received, announced).c_str());
    std::fflush(stderr);
    progress_shown_ = true;
    if (received >= announced) end_progress_line();
}

}  // namespace quelix
