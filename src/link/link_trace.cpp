/*
 * Writes the link trace. LinkTrace owns an append-only file descriptor and stamps each line with
 * the milliseconds since it was opened, while the trace_ functions turn link events into lines.
 * Each event function checks the session's trace pointer first, so without a trace they cost only
 * that test. Commands, replies and failure texts pass through escaped_bytes so that every event
 * stays on one line, and link_text describes the connection from the current settings.
 */
#include "link/link_trace.h"

#include "build_config.h"
#include "link/link_context.h"
#include "link/link_messages.h"
#include "link/visa_resource.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace quelix {

namespace {

bool traced(const LinkContext& ctx) { return ctx.link.trace != nullptr; }

// Only called after traced() has seen a non-null trace.
void write_event(const LinkContext& ctx, std::string_view event, std::string_view details) {
    ctx.link.trace->write(event, details);
}

std::string local_time_text() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    // Local date and time followed by the numeric UTC offset.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
    return text;
}

std::string limit_text(std::chrono::milliseconds limit) {
    if (limit.count() == 0) return "no time limit";
    char text[48];
    // Milliseconds are shown as seconds with %g: 1500 gives "time limit 1.5 s" and 30000 gives
    // "time limit 30 s".
    std::snprintf(text, sizeof text, "time limit %g s", static_cast<double>(limit.count()) / 1000.0);
    return text;
}

std::string link_text(const LinkContext& ctx) {
    const Settings& s = ctx.settings;
    char text[160];
    switch (s.protocol) {
    case kProtocolGpib:
        std::snprintf(text, sizeof text, "GPIB board %u, address %u, HS488 %u m", s.gpib_board, s.gpib_address,
                      ctx.link.hs488_use_flag != 0 ? s.hs488_metres : 0u);
        return text;
    case kProtocolTcp:
    case kProtocolUdp:
        std::snprintf(text, sizeof text, "%s %s port %u", s.protocol == kProtocolTcp ? "TCP/IP" : "UDP",
                      field_text(s.ip_address).c_str(), s.protocol == kProtocolTcp ? s.tcp_port : s.udp_port);
        return text;
    case kProtocolAdapter:
        // The target is a file's text: escaped, so that it stays on its line.
        return "GPIB adapter " + escaped_text(s.adapter.target, s.adapter.target.size()) + ", address " +
               std::to_string(s.gpib_address);
    default:
        // Every other protocol is a VISA one: USB is named as such, the rest as VXI-11.
        return std::string(s.protocol == kProtocolUsb ? "USB " : "VXI-11 ") + visa_resource_string(s);
    }
}

}  // namespace

std::shared_ptr<LinkTrace> LinkTrace::open(const std::filesystem::path& file, std::string_view program,
                                           std::string& error) {
    // O_APPEND puts each write at the file's end even when several processes share the file.
    // O_CLOEXEC keeps the descriptor out of child programs, and the 0666 mode is narrowed by the
    // umask.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    // Plain new is used because the constructor is private, which std::make_shared cannot reach.
    std::shared_ptr<LinkTrace> trace(new LinkTrace(fd));
    trace->write("start", std::string(program) + " " QUELIX_PRODUCT_VERSION ", process " +
                              std::to_string(::getpid()) + ", " + local_time_text());
    return trace;
}

LinkTrace::~LinkTrace() { ::close(fd_); }

void LinkTrace::write(std::string_view event, std::string_view details) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
    char stamp[32];
    // The stamp is right-aligned in eight columns: 1234 ms gives "    1234 ".
    const int n = std::snprintf(stamp, sizeof stamp, "%8lld ", static_cast<long long>(ms));
    std::string line(stamp, static_cast<std::size_t>(n));
    line.append(event);
    if (!details.empty()) line.append(" ").append(details);
    line.push_back('\n');
    // A trace that cannot be written must not stop a capture.
    std::size_t done = 0;
    // Loops over short writes and retries when a signal interrupts one; on any other failure, or a
    // write of nothing, the rest of the line is dropped.
    while (done < line.size()) {
        const ssize_t written = ::write(fd_, line.data() + done, line.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        done += static_cast<std::size_t>(written);
    }
}

std::shared_ptr<LinkTrace> trace_from_environment(std::string_view program) {
    const char* file = std::getenv(kTraceVariable);
    // An empty value counts as unset.
    if (file == nullptr || *file == '\0') return nullptr;
    std::string error;
    std::shared_ptr<LinkTrace> trace = LinkTrace::open(file, program, error);
    if (!trace) {
        std::fprintf(stderr, "%.*s: cannot open the trace file %s named by %s: %s\n", static_cast<int>(program.size()),
                     program.data(), file, kTraceVariable, error.c_str());
    }
    return trace;
}

std::string escaped_bytes(std::span<const uint8_t> bytes, std::size_t limit) {
    std::string text = "\"";
    // Only the first `limit` bytes are shown: for example, the bytes A, 0x00 and a line feed
    // become "A\x00\n" with its quotes.
    for (const uint8_t b : bytes.first(std::min(bytes.size(), limit))) {
        switch (b) {
        case '\n': text += "\\n"; break;
        case '\r': text += "\\r"; break;
        case '\t': text += "\\t"; break;
        case '"': text += "\\\""; break;
        case '\\': text += "\\\\"; break;
        default:
            if (b >= 0x20 && b < 0x7F) {
                text.push_back(static_cast<char>(b));
            } else {
                char hex[5];
                // Five chars hold the four of \xHH and the terminator.
                std::snprintf(hex, sizeof hex, "\\x%02X", b);
                text += hex;
            }
        }
    }
    text += "\"";
    // Marks a cut reply; a size equal to `limit` adds nothing.
    if (bytes.size() > limit) text += "...";
    return text;
}

std::string escaped_text(std::string_view text, std::size_t limit) {
    return escaped_bytes({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, limit);
}

void trace_open(const LinkContext& ctx) {
    if (traced(ctx)) write_event(ctx, "open", link_text(ctx) + ", " + limit_text(ctx.link.idle_limit));
}

void trace_open_result(const LinkContext& ctx, uint16_t status) {
    if (traced(ctx)) write_event(ctx, status == 0 ? "opened" : "open failed", {});
}

void trace_close(const LinkContext& ctx) {
    const LinkSession& link = ctx.link;
    // A close with nothing held, such as after a failed open, writes no line.
    const bool held = link.gpib_descriptor != -1 || link.socket_handle != -1 || link.visa_session_open == 1 ||
                      link.adapter_handle != -1;
    if (traced(ctx) && held) write_event(ctx, "close", {});
}

void trace_command(const LinkContext& ctx, std::string_view text) {
    // The whole command is shown, never cut at kTracedBytes.
    if (traced(ctx)) write_event(ctx, "send", escaped_text(text, text.size()));
}

void trace_reply(const LinkContext& ctx, std::string_view kind, std::span<const uint8_t> bytes) {
    if (traced(ctx)) write_event(ctx, kind, std::to_string(bytes.size()) + " bytes " + escaped_bytes(bytes));
}

void trace_block_header(const LinkContext& ctx, int digits, int32_t length) {
    if (!traced(ctx)) return;
    char text[64];
    // Rebuilds the header with the length zero-padded to its digit count: 4 digits and 1024 give
    // "#41024: 4 length digits, 1024 data bytes", while 6 digits and 1024 give "#6001024".
    std::snprintf(text, sizeof text, "#%d%0*d: %d length digits, %d data bytes", digits, digits, length, digits,
                  length);
    write_event(ctx, "header", text);
}

void trace_not_a_block(const LinkContext& ctx, std::span<const uint8_t> bytes) {
    if (traced(ctx)) write_event(ctx, "no block in", std::to_string(bytes.size()) + " bytes " + escaped_bytes(bytes));
}

void trace_wait_end(const LinkContext& ctx, int32_t error_code) {
    if (!traced(ctx)) return;
    // Any code other than the timeout code is written as an abort.
    write_event(ctx, error_code == kErrorTerminatedOnTimeout ? "timeout" : "abort",
                std::string(operation_phrase(ctx.link.operation_code)));
}

void trace_adapter_version(const LinkContext& ctx, std::string_view version) {
    if (traced(ctx)) write_event(ctx, "adapter", escaped_text(version, version.size()));
}

void trace_failure(const LinkContext& ctx, std::string_view text) {
    if (traced(ctx)) write_event(ctx, "failure", escaped_text(text, text.size()));
}

}  // namespace quelix
