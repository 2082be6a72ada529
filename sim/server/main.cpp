// quelix-sim: stands in for the analyser on the network.
#include "server/adapter_front_end.h"
#include "server/server_options.h"
#include "server/stop_signal.h"
#include "server/tcp_front_end.h"
#include "server/udp_front_end.h"
#include "server/vxi11_server.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <poll.h>
#include <string>
#include <vector>

using namespace quelix::sim;

namespace {

// Exit status 2 for a bad command line, 1 when a front end or the log cannot start, 0 after a stop
// or a poll failure.
constexpr int kUsageError = 2;
constexpr int kStartError = 1;

// The VXI-11 front end answers each message (one command line) from the
// same engine; the delay fault holds its replies back.
std::unique_ptr<Vxi11Server> make_vxi11_server(const ServerOptions& options, Engine& engine,
                                               const Session::LineObserver& on_line) {
    Vxi11ServerOptions vxi11;
    vxi11.bind_address = options.host;
    vxi11.reply_delay = std::chrono::milliseconds(options.faults.delay_ms);
    // The handler holds the engine by reference, so the engine must outlive the server; both live
    // in serve.
    return std::make_unique<Vxi11Server>(vxi11, [&engine, on_line](std::string_view message) {
        if (on_line) on_line(message);
        return engine.handle_line(message);
    });
}

int serve(const ServerOptions& options) {
    StopSignal stop;
    std::string error;
    // UDP is opened only after TCP succeeds and only for a port of 0 or more. The one error string
    // holds the failure that stopped start-up.
    std::unique_ptr<TcpFrontEnd> tcp = TcpFrontEnd::open(options.host, options.tcp_port, error);
    std::unique_ptr<UdpFrontEnd> udp;
    if (tcp && options.udp_port >= 0) udp = UdpFrontEnd::open(options.host, options.udp_port, error);
    if (!tcp || (options.udp_port >= 0 && !udp)) {
        std::fprintf(stderr, "quelix-sim: %s\n", error.c_str());
        return kStartError;
    }
    std::FILE* log = nullptr;
    // Opened for appending; each line is flushed so the log can be read while the simulator runs.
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

    // One engine behind every front end. The two adapter ends each get their own AdapterEmulation,
    // so their adapter state is separate.
    Engine engine(options.model);
    std::unique_ptr<Vxi11Server> vxi11;
    if (options.vxi11) {
        vxi11 = make_vxi11_server(options, engine, on_line);
        if (!vxi11->start()) {
            std::fprintf(stderr, "quelix-sim: VXI-11: %s\n", vxi11->error().c_str());
            return kStartError;
        }
    }
    std::unique_ptr<AdapterTcpFrontEnd> adapter_tcp;
    std::unique_ptr<AdapterPtyFrontEnd> adapter_pty;
    if (options.adapter) {
        adapter_tcp = AdapterTcpFrontEnd::open(options.host, options.adapter_port,
                                               AdapterEmulation(engine, options.faults, on_line), error);
        // The pseudo-terminal is tried only after the TCP adapter opened.
        if (adapter_tcp) adapter_pty = AdapterPtyFrontEnd::open(AdapterEmulation(engine, options.faults, on_line), stop, error);
        if (!adapter_tcp || !adapter_pty) {
            std::fprintf(stderr, "quelix-sim: %s\n", error.c_str());
            return kStartError;
        }
    }
    std::string listening = "listening tcp=" + std::to_string(tcp->port()) +
                            " udp=" + (udp ? std::to_string(udp->port()) : std::string("-"));
    if (vxi11) listening += " vxi11=" + std::to_string(vxi11->core_port());
    if (adapter_tcp) listening += " adapter=" + std::to_string(adapter_tcp->port()) + " pty=" + adapter_pty->path();
    // Flushed at once so a process reading stdout sees the ports before any client connects.
    std::printf("%s\n", listening.c_str());
    std::fflush(stdout);

    // The five fixed entries come first; VXI-11 descriptors are appended after them and handed
    // back from this offset.
    constexpr std::size_t kOwnFds = 5;
    std::vector<pollfd> fds;
    while (!stop.requested()) {
        // Rebuilt every round, because the TCP adapter's descriptor switches between listener and
        // connection. poll ignores the -1 entries.
        fds = {{stop.fd(), POLLIN, 0},
               {tcp->poll_fd(), POLLIN, 0},
               {udp ? udp->poll_fd() : -1, POLLIN, 0},
               {adapter_tcp ? adapter_tcp->poll_fd() : -1, POLLIN, 0},
               {adapter_pty ? adapter_pty->poll_fd() : -1, POLLIN, 0}};
        if (vxi11) vxi11->add_poll_fds(fds);
        // Without VXI-11 the wait has no timeout. EINTR retries, and any other error leaves the
        // loop and exits with 0.
        if (poll(fds.data(), fds.size(), vxi11 ? vxi11->poll_timeout_ms() : -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // stop.check updates requested(), so every later handler in this round is skipped.
        if (fds[0].revents) stop.check();
        if (!stop.requested() && fds[1].revents) tcp->on_readable(engine, options.faults, on_line, stop);
        if (!stop.requested() && fds[2].revents) udp->on_readable(engine, options.faults, on_line, stop);
        if (!stop.requested() && fds[3].revents) adapter_tcp->on_readable(stop);
        if (!stop.requested() && fds[4].revents) adapter_pty->on_readable(stop);
        if (!stop.requested() && vxi11) vxi11->handle_poll(fds.data() + kOwnFds, fds.size() - kOwnFds);
    }
    // The front ends close through their destructors when serve returns.
    if (log) std::fclose(log);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    std::optional<ServerOptions> options = parse_server_options(args, error);
    if (!options) {
        // The error comes first, then the usage text, both on stderr.
        std::fprintf(stderr, "quelix-sim: %s\n%s", error.c_str(), kUsage);
        return kUsageError;
    }
    if (options->help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    return serve(*options);
}
