// A large block over the socket link next to a plain read of the same bytes
// from a socket: the block reader's bookkeeping (waits, pumps, header
// search) must cost little against the copy out of the kernel. Each is run
// twice: into storage already used once (argument 0) and into fresh memory
// per reply (argument 1), whose page faults cost as much as the copy.
#include "core/headless_host.h"
#include "core/settings.h"
#include "link/block_header.h"
#include "link/command_io.h"
#include "link/link_context.h"
#include "link/link_control.h"
#include "link/link_session.h"
#include "support/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kBlockSize = std::size_t{32} << 20;

// Greets each connection and answers every command line with the same
// reply: "#8<length>", the data, a line feed.
class BlockServer {
public:
    BlockServer() : reply_("#8" + std::to_string(kBlockSize)) {
        reply_.resize(reply_.size() + kBlockSize);
        for (std::size_t i = 10; i < reply_.size(); ++i) reply_[i] = static_cast<char>(i * 7);
        reply_ += '\n';
        const quelix::test::LoopbackListener listener = quelix::test::listen_on_loopback(4);
        listen_fd_ = listener.fd;
        port_ = listener.port;
        thread_ = std::thread([this] { run(); });
    }
    ~BlockServer() {
        stop_ = true;
        thread_.join();
        ::close(listen_fd_);
    }
    uint16_t port() const { return port_; }
    std::size_t reply_size() const { return reply_.size(); }

private:
    void run() {
        while (!stop_) {
            pollfd entry{listen_fd_, POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0) continue;
            const int fd = ::accept(listen_fd_, nullptr, nullptr);
            if (fd < 0) continue;
            send_all(fd, "100 Connection accepted\n");
            char byte = 0;
            while (!stop_) {
                pollfd peer{fd, POLLIN, 0};
                if (::poll(&peer, 1, 20) <= 0) continue;
                if (::recv(fd, &byte, 1, 0) <= 0) break;
                if (byte == '\n') send_all(fd, reply_);
            }
            ::close(fd);
        }
    }
    static void send_all(int fd, const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    std::string reply_;
    int listen_fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void BM_LinkNewBlock(benchmark::State& state) {
    BlockServer server;
    quelix::HeadlessHost host;
    quelix::Settings settings = quelix::start_settings();
    settings.protocol = quelix::kProtocolTcp;
    quelix::set_field_text(settings.ip_address, "127.0.0.1");
    settings.tcp_port = server.port();
    quelix::LinkSession link;
    quelix::LinkContext ctx{link, settings, host};
    quelix::start_winsock(ctx);
    if (quelix::open_link(ctx) != 0) {
        state.SkipWithError("link did not open");
        return;
    }
    const bool fresh = state.range(0) != 0;
    std::vector<uint8_t> block;
    for (auto _ : state) {
        if (fresh) quelix::release_block(block);
        quelix::send_command(ctx, 0, "OBMP");
        if (quelix::ibnyinput(ctx, 0, block) != static_cast<int32_t>(kBlockSize)) {
            state.SkipWithError("short block");
            break;
        }
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(server.reply_size()));
    quelix::close_link(ctx);
}
BENCHMARK(BM_LinkNewBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes with plain blocking receives: the most a reader can get out
// of the socket.
void BM_PlainSocketRead(benchmark::State& state) {
    BlockServer server;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(server.port());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        state.SkipWithError("no connection");
        return;
    }
    const bool fresh = state.range(0) != 0;
    std::vector<char> buffer(server.reply_size());
    ::recv(fd, buffer.data(), 24, MSG_WAITALL);  // the greeting
    for (auto _ : state) {
        if (fresh) std::vector<char>(server.reply_size()).swap(buffer);
        ::send(fd, "OBMP\n", 5, MSG_NOSIGNAL);
        std::size_t got = 0;
        while (got < buffer.size()) {
            const ssize_t n = ::recv(fd, buffer.data() + got, buffer.size() - got, 0);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(server.reply_size()));
    ::close(fd);
}
BENCHMARK(BM_PlainSocketRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
