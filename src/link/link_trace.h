// A trace of the link, for finding out what an analyser really sends: one
// line per event, "<milliseconds since the trace started> <event> <details>",
// appended to a file. Each line goes out in one write, so a trace read while
// a capture hangs is complete, and several programs may append to one file.
// Replies are traced by their length and first bytes only: a block is never
// copied for the trace.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace quelix {

struct LinkContext;

// The environment variable both programs read.
inline constexpr const char* kTraceVariable = "QUELIX_TRACE";
// How much of a command or reply a line shows.
inline constexpr std::size_t kTracedBytes = 64;

class LinkTrace {
public:
    // Opens `file` for appending and writes a first line naming `program`
    // and its version, its process and the local time. Null, with `error`
    // saying why, when the file cannot be opened.
    static std::shared_ptr<LinkTrace> open(const std::filesystem::path& file, std::string_view program,
                                           std::string& error);
    ~LinkTrace();
    LinkTrace(const LinkTrace&) = delete;
    LinkTrace& operator=(const LinkTrace&) = delete;

    void write(std::string_view event, std::string_view details);

private:
    explicit LinkTrace(int fd) : fd_(fd) {}

    int fd_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The trace QUELIX_TRACE names, or null: without the variable, or after
// saying on stderr why its file cannot be opened (the program goes on).
std::shared_ptr<LinkTrace> trace_from_environment(std::string_view program);

// At most `limit` bytes as text in double quotes: printable ASCII as it is,
// \n \r \t \" \\ and \xHH for the rest, "..." after the quotes when cut.
std::string escaped_bytes(std::span<const uint8_t> bytes, std::size_t limit = kTracedBytes);
std::string escaped_text(std::string_view text, std::size_t limit = kTracedBytes);

// The link's events; each does nothing without a trace.
void trace_open(const LinkContext& ctx);
void trace_open_result(const LinkContext& ctx, uint16_t status);
void trace_close(const LinkContext& ctx);
void trace_command(const LinkContext& ctx, std::string_view text);
// A reply as read: its terminator still in a line, the data of a block.
void trace_reply(const LinkContext& ctx, std::string_view kind, std::span<const uint8_t> bytes);
// A definite-length block header as parsed: its digit count and length.
void trace_block_header(const LinkContext& ctx, int digits, int32_t length);
// The bytes of a reply that held no block.
void trace_not_a_block(const LinkContext& ctx, std::span<const uint8_t> bytes);
// A wait that the user aborted or the idle limit ended.
void trace_wait_end(const LinkContext& ctx, int32_t error_code);
// The GPIB adapter's answer to "++ver".
void trace_adapter_version(const LinkContext& ctx, std::string_view version);
// A failure message as the user sees it.
void trace_failure(const LinkContext& ctx, std::string_view text);

}  // namespace quelix
