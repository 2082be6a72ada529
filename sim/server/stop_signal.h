// SIGINT and SIGTERM as a readable descriptor, so the one poll loop (and
// every pause inside it) notices a stop request without a global flag.
#pragma once

namespace quelix::sim {

class StopSignal {
public:
    StopSignal();  // blocks SIGINT and SIGTERM for the process
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    int fd() const { return fd_; }
    bool requested() const { return requested_; }
    // Waits up to ms milliseconds, or less when a stop is requested;
    // returns whether one was.
    bool wait(int ms);
    // Marks the stop when the descriptor is readable (after a poll).
    void check();

private:
    int fd_ = -1;
    bool requested_ = false;
};

// Waits for the descriptor to become ready for events (POLLIN or POLLOUT)
// or for a stop request; returns true when the descriptor is ready.
bool wait_ready(int fd, short events, StopSignal& stop);

}  // namespace quelix::sim
