// The trace of the link: what goes into a line, one line per event of a
// whole conversation (replies, block headers, a reply that is no block, a
// time-out, the close), and a file that is appended to.
#include "link/link_messages.h"
#include "link/link_trace.h"
#include "link_fixture.h"
#include "support/temp_dir.h"
#include "trace_file.h"

#include <QRegularExpression>

#include <string>

namespace quelix::test {
namespace {

using namespace std::chrono_literals;

// anchoredPattern makes the pattern cover the whole line rather than any part of it; the pattern
// is read as Latin-1.
bool matches(const std::string& text, const char* pattern) {
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)))
        .match(QString::fromStdString(text))
        .hasMatch();
}

// Quotes the bytes and writes CR, LF, tab, quote and backslash as C escapes, with other bytes
// outside printable ASCII as upper-case \xHH (NUL as \x00, 0xFF as \xFF); at most 64 bytes are
// kept, so 65 bytes show the first 64 and then ... after the closing quote.
TEST(LinkTraceText, BytesAreShownEscapedAndCut) {
    const std::pair<std::string, std::string> cases[] = {
        {"OID", "\"OID\""},
        {"5862A,1,V2\r\n", "\"5862A,1,V2\\r\\n\""},
        {std::string("a\0b\tc\"d\\e\x7f\xff", 11), "\"a\\x00b\\tc\\\"d\\\\e\\x7F\\xFF\""},
        {std::string(64, 'x'), "\"" + std::string(64, 'x') + "\""},
        {std::string(65, 'x'), "\"" + std::string(64, 'x') + "\"..."},
        {"", "\"\""},
    };
    for (const auto& [bytes, shown] : cases) EXPECT_EQ(escaped_text(bytes), shown);
}

// Opening the same path twice appends instead of truncating, so two runs leave four lines; each
// opening writes a start line (name, dotted version, process id, local time with zone offset)
// before its event.
TEST(LinkTraceFile, EveryOpeningAppendsAndSaysWhoWrites) {
    TempDir dir;
    const std::filesystem::path file = dir / "trace.log";
    std::string error;
    for (int run = 0; run < 2; ++run) {
        std::shared_ptr<LinkTrace> trace = LinkTrace::open(file, "tester", error);
        ASSERT_TRUE(trace) << error;
        trace->write("event", "details");
    }
    const std::vector<std::string> lines = lines_of(file);
    ASSERT_EQ(lines.size(), 4u);
    const char* start = R"( +\d+ start tester [0-9.]+, process \d+, \d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d{4})";
    for (int i : {0, 2}) EXPECT_TRUE(matches(lines[i], start)) << lines[i];
    for (int i : {1, 3}) EXPECT_TRUE(matches(lines[i], R"( +\d+ event details)")) << lines[i];

    // A parent directory that does not exist makes the open fail and leaves the system's error
    // text in error.
    EXPECT_FALSE(LinkTrace::open(dir / "missing" / "trace.log", "tester", error));
    EXPECT_EQ(error, "No such file or directory");
}

class LinkTraceConversation : public LinkTest {};

// A whole TCP/IP conversation covers a line reply, a 5-byte block, a reply that is no block, and a
// 200-byte block traced as 64 bytes; it ends with a command the server never answers, which times
// out after the 1 s idle_limit.
TEST_F(LinkTraceConversation, OneLinePerEventOfAWholeConversation) {
    TempDir dir;
    std::string error;
    link.trace = LinkTrace::open(dir / "trace.log", "tester", error);
    ASSERT_TRUE(link.trace) << error;
    link.idle_limit = 1s;
    const std::string big(200, 'z');
    // Each read_line consumes one command before its scripted reply; the last one takes SLOW? and
    // leaves it unanswered.
    LoopbackServer server({read_line(), send_bytes("5862A,1,V2\r\n"), read_line(), send_bytes("#15hello\n"),
                           read_line(), send_bytes("NO BLOCK\n"), read_line(), send_bytes("#3200" + big + "\n"),
                           read_line()});
    ASSERT_EQ(connect_to(server), 0);
    std::vector<char> line(64);
    std::vector<uint8_t> block;
    ASSERT_EQ(send_command(ctx, 0, "OID"), 0);
    // 11 is the 12-byte reply less its line feed, while the trace line still counts all 12 bytes.
    ASSERT_EQ(read_reply_line(ctx, 0, line), 11);
    ASSERT_EQ(send_command(ctx, 0, "DATA?"), 0);
    ASSERT_EQ(ibnyinput(ctx, 0, block), 5);
    ASSERT_EQ(send_command(ctx, 0, "BAD?"), 0);
    // Each failed read returns -1 and leaves a failure line holding the whole report, escaped like
    // any other bytes.
    ASSERT_EQ(ibnyinput(ctx, 0, block), -1);
    ASSERT_EQ(send_command(ctx, 0, "BIG?"), 0);
    ASSERT_EQ(ibnyinput(ctx, 0, block), 200);
    ASSERT_EQ(send_command(ctx, 0, "SLOW?"), 0);
    ASSERT_EQ(ibnyinput(ctx, 0, block), -1);
    close_link(ctx);

    const std::string advice = "\\nEnsure that:\\n(1) The TCP/IP cable is connected\\n"
                               "(2) The TCP/IP address is set correctly\"";
    const std::vector<std::string> expected{
        "open TCP/IP 127.0.0.1 port " + std::to_string(server.port()) + ", time limit 1 s",
        "opened",
        "send \"OID\"",
        "reply 12 bytes \"5862A,1,V2\\r\\n\"",
        "send \"DATA?\"",
        "header #15: 1 length digits, 5 data bytes",
        "block 5 bytes \"hello\"",
        "send \"BAD?\"",
        "no block in 9 bytes \"NO BLOCK\\n\"",
        "failure \"TCP/IP error while inputing a string\\nReply is not a definite-length block" + advice,
        "send \"BIG?\"",
        "header #3200: 3 length digits, 200 data bytes",
        "block 200 bytes \"" + std::string(64, 'z') + "\"...",
        "send \"SLOW?\"",
        "timeout inputing a string",
        "failure \"TCP/IP error while inputing a string\\nTerminated on timeout" + advice,
        "close",
    };
    const std::vector<std::string> lines = lines_of(dir / "trace.log");
    // The start line comes first, so event i sits at line i + 1.
    ASSERT_EQ(lines.size(), expected.size() + 1) << "a start line, then the events";
    long long last_ms = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Milliseconds since the trace started, never going back, then the event.
        const std::string& got = lines[i + 1];
        ASSERT_TRUE(matches(got, R"( *\d+ .*)")) << got;
        std::size_t end = 0;
        // stoll skips the leading spaces and parses the milliseconds, and end points just past
        // them, so the event text starts one character later, after the separating space.
        const long long ms = std::stoll(got, &end);
        EXPECT_EQ(got.substr(end + 1), expected[i]);
        EXPECT_GE(ms, last_ms);
        last_ms = ms;
    }
}

}  // namespace
}  // namespace quelix::test
