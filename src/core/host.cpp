/*
 * Reports a failure: cursor restored first, then beep, then message.
 */
#include "core/host.h"

namespace quelix {

void report_failure(Host& host, std::string_view text) {
    host.restore_cursor();
    host.beep();
    host.show_message(text);
}

}  // namespace quelix
