// Ctrl+C in the command-line tool: the signal only raises a flag, which the
// link's wait loop sees through the host's pump and turns into an abort,
// and which encoding and writing ask through the host.
#pragma once

#include "core/headless_host.h"
#include "link/link_session.h"

namespace quelix {

void install_interrupt_handler();
// Whether Ctrl+C (or SIGTERM) came since the handler was installed.
bool interrupt_requested();
// Every pump passes a pending Ctrl+C on as the link's abort request.
void forward_interrupts(HeadlessHost& host, LinkSession& link);

}  // namespace quelix
