// quelix-sim: stands in for the analyser on the network.
#include "server/server_options.h"
#include "server/stop_signal.h"
#include "server/tcp_front_end.h"
#include "server/udp_front_end.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <poll.h>

using namespace quelix::sim;

namespace {

constexpr int kUsageError = 2;
constexpr int kStartError = 1;

int serve(const ServerOptions& options) {
    StopSignal stop;
    std::string error;
    std::unique_ptr<TcpFrontEnd> tcp = TcpFrontEnd::open(options.host, options.tcp_port, error);
    std::unique_ptr<UdpFrontEnd> udp;
    if (tcp && options.udp_port >= 0) udp = UdpFrontEnd::open(options.host, options.udp_port, error);
    if (!tcp || (options.udp_port >= 0 && !udp)) {
        std::fprintf(stderr, "quelix-sim: %s\n", error.c_str());
        return kStartError;
    }
    std::FILE* log = nullptr;
    if (!options.log_path.empty() && (log = std::fopen(options.log_path.c_str(), "a")) == nullptr) {
        std::fprintf(stderr, "quelix-sim: cannot open log file %s\n", options.log_path.c_str());
        return kStartError;
    }
    Session::LineObserver on_line;
    if (log) {
        on_line = [log](std::string_view line) {
            std::fwrite(line.data(), 1, line.size(), log);
            std::fputc('\n', log);
            std::fflush(log);
        };
    }

    Engine engine(options.model);
    if (udp) {
        std::printf("listening tcp=%d udp=%d\n", tcp->port(), udp->port());
    } else {
        std::printf("listening tcp=%d udp=-\n", tcp->port());
    }
    std::fflush(stdout);

    while (!stop.requested()) {
        pollfd fds[3] = {{stop.fd(), POLLIN, 0}, {tcp->poll_fd(), POLLIN, 0}, {udp ? udp->poll_fd() : -1, POLLIN, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) stop.check();
        if (!stop.requested() && fds[1].revents) tcp->on_readable(engine, options.faults, on_line, stop);
        if (!stop.requested() && fds[2].revents) udp->on_readable(engine, options.faults, on_line, stop);
    }
    if (log) std::fclose(log);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    std::optional<ServerOptions> options = parse_server_options(args, error);
    if (!options) {
        std::fprintf(stderr, "quelix-sim: %s\n%s", error.c_str(), kUsage);
        return kUsageError;
    }
    if (options->help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    return serve(*options);
}
