#include "core/headless_host.h"

#include <cstdio>

namespace quelix {

void HeadlessHost::beep() { ++beeps; }

void HeadlessHost::show_message(std::string_view text) {
    messages.emplace_back(text);
    if (echo_) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
    }
}

void HeadlessHost::pump_one_message() {
    ++pumps;
    if (on_pump) on_pump();
}

void HeadlessHost::pump_messages() { pump_one_message(); }

bool HeadlessHost::set_clipboard_text(std::string_view text) {
    if (!clipboard_available) return false;
    clipboard_texts.emplace_back(text);
    return true;
}

}  // namespace quelix
