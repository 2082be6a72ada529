// The socket reply readers over any reply bytes. The bytes wait in a socket
// pair whose other end is then closed, so every read ends: by its reply's
// end or by the closed connection. The first input byte picks the reader,
// the second the caller's buffer size; the rest of the bytes is then read
// as lines until a read fails.
#include "core/headless_host.h"
#include "core/settings.h"
#include "link/command_io.h"
#include "link/link_context.h"
#include "link/link_session.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr size_t kMaxReply = 65536;  // fits the socket pair's buffer

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size - 2 > kMaxReply) return 0;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return 0;
    const size_t reply_size = size - 2;
    if (reply_size > 0 && ::write(ends[1], data + 2, reply_size) != static_cast<ssize_t>(reply_size)) std::abort();
    ::close(ends[1]);

    quelix::HeadlessHost host;
    quelix::Settings settings = quelix::start_settings();
    settings.protocol = quelix::kProtocolTcp;
    quelix::LinkSession link;
    link.winsock_started = 1;
    link.socket_handle = ends[0];
    quelix::LinkContext ctx{link, settings, host};

    const size_t buffer_size = data[1];
    switch (data[0] % 3) {
    case 0: {
        std::vector<uint8_t> block;
        const int32_t length = quelix::ibnyinput(ctx, 0, block);
        if (length == 0 || (length > 0 ? block.size() != static_cast<size_t>(length) : block.capacity() != 0)) std::abort();
        break;
    }
    case 1: {
        std::vector<uint8_t> buffer(buffer_size);
        const int32_t length = quelix::read_block_into(ctx, 0, buffer);
        if (length == 0 || length > static_cast<int32_t>(buffer_size)) std::abort();
        break;
    }
    default:
        break;
    }
    std::vector<char> line(buffer_size + 1);
    for (int i = 0; i < 64; ++i) {
        const int32_t count = quelix::read_reply_line(ctx, 0, line);
        const size_t end = count < 0 ? 0 : static_cast<size_t>(count);
        if (count < -1 || end >= line.size() || line[end] != '\0') std::abort();
        if (count < 0) break;
    }
    ::close(ends[0]);
    return 0;
}
