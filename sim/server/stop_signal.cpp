/*
 * Turns SIGINT and SIGTERM into a readable signalfd, so poll loops notice a stop without a signal
 * handler. The constructor blocks both signals before creating the descriptor. check drains queued
 * signals into a flag that stays set, and wait and wait_ready poll the descriptor alongside their
 * own timeout or socket.
 */
#include "server/stop_signal.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace quelix::sim {

StopSignal::StopSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // Blocking is required: without it the default action would end the process before the
    // descriptor became readable.
    sigprocmask(SIG_BLOCK, &set, nullptr);
    fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

StopSignal::~StopSignal() {
    if (fd_ >= 0) close(fd_);
}

void StopSignal::check() {
    signalfd_siginfo info;
    while (read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) requested_ = true;
}

bool StopSignal::wait(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) > 0) check();
    return requested_;
}

bool wait_ready(int fd, short events, StopSignal& stop) {
    while (!stop.requested()) {
        pollfd p[2] = {{fd, events, 0}, {stop.fd(), POLLIN, 0}};
        // An interrupted poll is retried; any other poll failure reports the descriptor as not
        // ready.
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (p[1].revents) stop.check();
        if (p[0].revents) return true;
    }
    return false;
}

}  // namespace quelix::sim
