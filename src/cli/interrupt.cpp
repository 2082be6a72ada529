#include "cli/interrupt.h"

#include <csignal>

namespace quelix {
namespace {

volatile std::sig_atomic_t interrupted = 0;

void on_interrupt(int) { interrupted = 1; }

}  // namespace

void install_interrupt_handler() {
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    // A second Ctrl+C ends the program the usual way, should it be stuck
    // outside a link wait.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool interrupt_requested() { return interrupted != 0; }

void forward_interrupts(HeadlessHost& host, LinkSession& link) {
    host.on_pump = [&link] {
        if (interrupted && link.link_wait) link.abort_request = 1;
    };
}

}  // namespace quelix
