// The socket reply readers against exact byte sequences: each string in a
// case's `parts` lands in a receive of its own.
#include "link/command_io.h"
#include "link/link_messages.h"
#include "link_fixture.h"

#include <numeric>

namespace quelix::test {
namespace {

using namespace std::string_literals;

// One row of the block table: the server sends each string of parts as a separate write, and the
// row passes when both readers return data's size and show data, or, with a nonzero error, return
// -1 and show that error's report.
struct ReaderCase {
    const char* name;
    std::vector<std::string> parts;
    std::string data;    // the block's data; empty when the read must fail
    int32_t error = 0;   // the error code of the report a failure shows
};

// Copies the first n bytes as text, so n must not exceed bytes.size(). Blocks pass their own size.
// The caller's 32-byte buffer passes the expected data size, which leaves its untouched 0xEE
// filler out.
std::string text_of(const std::vector<uint8_t>& bytes, std::size_t n) {
    return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

// Keeps the scripted server in a member so it lives from serve() through the read and until
// end_case().
class SocketReaders : public LinkTest {
protected:
    // A failing ASSERT here returns only from serve(), so the test body still runs its read
    // against a link that did not connect.
    void serve(const std::vector<std::string>& parts) {
        server_ = std::make_unique<LoopbackServer>(pieces(parts));
        ASSERT_EQ(connect_to(*server_), 0);
    }

    // Undoes one read by closing the link, dropping the server and emptying the host's messages,
    // so the next serve() and its report comparison start from nothing.
    void end_case() {
        close_link(ctx);
        server_.reset();
        host.messages.clear();
    }

    std::unique_ptr<LoopbackServer> server_;
};

// Both block readers take the same replies: a new block and the caller's
// buffer hold the same data, and refuse the same replies with the same report.
TEST_F(SocketReaders, BlockReplies) {
    // Every refused reply in the table shows this one report, whatever is wrong with it.
    const std::string not_a_block = socket_report_text(kOpInputingString, kErrorNotABlock);
    // A header reads as '#', then one digit giving how many length digits follow, then the length.
    // "#15hello" is one digit, length 5, data "hello"; "#210abcdefghij" is two digits, length 10.
    // Rows with NUL bytes use the s suffix, because a plain literal would end the std::string at
    // its first NUL.
    const ReaderCase cases[] = {
        {"block and line feed in one receive", {"#15hello\n"}, "hello"},
        {"leading zeros", {"\0\0\0#15hello\n"s}, "hello"},
        {"a receive of zeros only", {"\0\0"s, "#15hello\n"}, "hello"},
        {"zeros inside the data are data", {"#15", "\0\0abc"s, "\n"}, "\0\0abc"s},
        {"text before the #", {"OK;#15hello\n"}, "hello"},
        {"# alone", {"#", "15hello\n"}, "hello"},
        {"header split in its digits", {"#2", "1", "0abcdefghij\n"}, "abcdefghij"},
        {"data end at a receive boundary", {"#15hello", "\n"}, "hello"},
        {"data split, trailer later", {"#15he", "llo", "xyz", "\n"}, "hello"},
        {"bytes between data and line feed", {"#15helloXYZ\n"}, "hello"},
        {"a # in the trailer is trailer", {"#15hello#13abc\n"}, "hello"},
        {"bytes after the line feed are dropped", {"#13abc\n+0,\"No error\"\n"}, "abc"},
        {"byte by byte", {"#", "1", "3", "a", "b", "c", "\n"}, "abc"},
        {"an error line", {"-113,\"Undefined header\"\n"}, "", kErrorNotABlock},
        {"a line split before its end", {"1,2", ",3\n"}, "", kErrorNotABlock},
        {"a line before a block", {"+0\n#13abc\n"}, "", kErrorNotABlock},
        {"indefinite form", {"#0hello\n"}, "", kErrorNotABlock},
        {"length of zero", {"#10\n"}, "", kErrorNotABlock},
        {"letter for the digit count", {"#A5hello\n"}, "", kErrorNotABlock},
        {"non-digit in the length", {"#2a5hello\n"}, "", kErrorNotABlock},
        {"split bad header", {"#", "1", "x\n"}, "", kErrorNotABlock},
        {"no # in 512 bytes", {std::string(300, 'x'), std::string(300, 'y')}, "", kErrorNotABlock},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected return is the data's size on success and -1 on any failure. Zero never
        // occurs, because a length of zero is one of the refused rows.
        const int32_t length = c.error == 0 ? static_cast<int32_t>(c.data.size()) : -1;
        const std::vector<std::string> report =
            c.error == 0 ? std::vector<std::string>{} : std::vector<std::string>{not_a_block};

        serve(c.parts);
        std::vector<uint8_t> block;
        // On success a new block must hold exactly the data, with at least 16 bytes of spare
        // capacity. On failure it must have released its storage, not merely been emptied.
        EXPECT_EQ(ibnyinput(ctx, settings.gpib_address, block), length);
        if (length > 0) {
            EXPECT_EQ(text_of(block, block.size()), c.data);
            EXPECT_GE(block.capacity(), block.size() + 16);
        } else {
            EXPECT_EQ(block.capacity(), 0u);
        }
        EXPECT_EQ(host.messages, report);
        end_case();

        // The same script is served again for the reader that fills a caller's buffer, which must
        // accept and refuse exactly the same rows.
        serve(c.parts);
        std::vector<uint8_t> buffer(32, 0xEE);
        EXPECT_EQ(read_block_into(ctx, settings.gpib_address, buffer), length);
        if (length > 0) {
            EXPECT_EQ(text_of(buffer, c.data.size()), c.data);
        }
        EXPECT_EQ(host.messages, report);
        end_case();
    }
}

TEST_F(SocketReaders, ABlockLongerThanTheCallersBufferFails) {
    // "#240" announces 40 bytes, eight more than the 32-byte buffer can take.
    serve({"#240" + std::string(40, 'z') + "\n"});
    std::vector<uint8_t> buffer(32);
    EXPECT_EQ(read_block_into(ctx, settings.gpib_address, buffer), -1);
    EXPECT_EQ(host.messages, std::vector<std::string>{socket_report_text(kOpInputingString, kErrorBlockTooLong)});
    // Only the report's text up to "\nEnsure" is pinned; whatever follows is not compared.
    EXPECT_EQ(host.messages[0].substr(0, host.messages[0].find("\nEnsure")),
              "TCP/IP error while inputing a string\nBlock longer than the reply buffer");
}

TEST_F(SocketReaders, LargeBlockOverManyReceives) {
    std::string data(300000, '\0');
    // iota over char runs through every byte value, so the data hold line feeds, '#' and zeros,
    // which the reader must take as data because the length says so.
    std::iota(data.begin(), data.end(), 'A');
    // "#6300000" gives six length digits, 300000. The header and the first 1000 bytes come in one
    // write, the rest and the line feed in a second.
    serve({"#6300000" + data.substr(0, 1000), data.substr(1000) + "\n"});
    std::vector<uint8_t> block;
    ASSERT_EQ(ibnyinput(ctx, settings.gpib_address, block), 300000);
    EXPECT_EQ(text_of(block, block.size()), data);
}

TEST_F(SocketReaders, ARecycledBlockKeepsItsStorageAndHoldsOnlyTheNewData) {
    serve({"#210abcdefghij\n", "#13xyz\n"});
    std::vector<uint8_t> block;
    ASSERT_EQ(ibnyinput(ctx, settings.gpib_address, block), 10);
    // Remembered to show that the second, shorter read reuses the allocation of the first.
    const uint8_t* storage = block.data();
    ASSERT_EQ(ibnyinput(ctx, settings.gpib_address, block), 3);
    EXPECT_EQ(block.data(), storage);
    EXPECT_EQ(text_of(block, block.size()), "xyz");
    EXPECT_GE(block.capacity(), 3u + 16);
    // A failed read leaves no block at all.
    abort_after_pumps(host.pumps + 3);
    EXPECT_EQ(ibnyinput(ctx, settings.gpib_address, block), -1);
    EXPECT_EQ(block.capacity(), 0u);
}

TEST_F(SocketReaders, ReplyLines) {
    // size is the caller's buffer length, count the expected return, and text what the buffer
    // holds up to its terminating NUL.
    struct LineCase {
        const char* name;
        std::vector<std::string> parts;
        std::size_t size;
        int32_t count;
        std::string text;
    };
    // The returned count leaves out the line feed but keeps a carriage return. With size 8 only
    // seven characters fit beside the NUL, so "0123456789ABCDEF" comes back as "0123456".
    const LineCase cases[] = {
        {"ten characters and a line feed", {"0123456789\n"}, 100, 10, "0123456789"},
        {"carriage return stays in the text", {"0123456789\r\n"}, 100, 11, "0123456789\r"},
        {"longer than size loses its last byte", {"0123456789ABCDEF\n"}, 8, 7, "0123456"},
        {"line over several receives", {"01234", "56789\n"}, 100, 10, "0123456789"},
        {"leading zeros", {"\0\0OK\n"s}, 100, 2, "OK"},
        {"empty line", {"\n"}, 100, 0, ""},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.parts);
        // Filled with 'Q' so that a missing terminator would show as trailing Qs in the compared
        // text.
        std::vector<char> buffer(c.size, 'Q');
        EXPECT_EQ(read_reply_line(ctx, settings.gpib_address, buffer), c.count);
        EXPECT_EQ(std::string(buffer.data()), c.text);
        close_link(ctx);
        server_.reset();
    }
}

TEST_F(SocketReaders, BytesLeftFromAnEarlierReplyAreDroppedBeforeTheNextCommand) {
    // A four-byte line buffer leaves the second line waiting in the socket;
    // the next command's reply is the block, not that line.
    LoopbackServer server({send_bytes("ONE\nTWO\r\n"), drain(), read_line(), send_bytes("#13abc\n")});
    ASSERT_EQ(connect_to(server), 0);
    std::vector<char> line(4);
    EXPECT_EQ(read_reply_line(ctx, settings.gpib_address, line), 3);
    EXPECT_STREQ(line.data(), "ONE");
    ASSERT_EQ(send_command(ctx, settings.gpib_address, "OFV"), 0);
    std::vector<uint8_t> block;
    EXPECT_EQ(ibnyinput(ctx, settings.gpib_address, block), 3);
    EXPECT_EQ(text_of(block, block.size()), "abc");
    // The server received only the command, and the reader found the block sent after it rather
    // than the leftover "TWO" line.
    EXPECT_EQ(server.lines(), std::vector<std::string>{"OFV"});
    EXPECT_TRUE(host.messages.empty());
}

// A second line the analyser sends after a reply line is dropped before the
// next command when it came with the reply, when it has begun to arrive, or
// when it follows a reply that came in pieces; one that comes later than
// that reaches the block reader, where it is no block.
TEST_F(SocketReaders, StrayLinesAfterAReplyLine) {
    // A well-formed status line that is not a block, so if it reaches the block reader the read
    // fails.
    const std::string stray = "+0,\"No error\"\n";
    const struct {
        const char* name;
        std::vector<ServerStep> reply;  // "ONE" and what follows it
        bool dropped;
    } cases[] = {
        {"in the same receive", {send_bytes("ONE\n" + stray), drain()}, true},
        {"begun in the same receive, the rest later",
         {send_bytes("ONE\n+0,\"No"), drain(), pause_for(20), send_bytes(" error\"\n")}, true},
        {"after a reply that came in pieces",
         {send_bytes("ON"), drain(), send_bytes("E\n"), drain(), pause_for(2), send_bytes(stray)}, true},
        {"after the next command", {send_bytes("ONE\n"), drain(), read_line(), send_bytes(stray)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // When the stray line should be dropped, the server waits for the command before sending
        // the block. Otherwise the reply script already holds that wait, with the stray line sent
        // after it and ahead of the block.
        std::vector<ServerStep> steps = c.reply;
        if (c.dropped) steps.push_back(read_line());
        steps.push_back(send_bytes("#13abc\n"));
        LoopbackServer server(steps);
        ASSERT_EQ(connect_to(server), 0);
        std::vector<char> line(64);
        EXPECT_EQ(read_reply_line(ctx, settings.gpib_address, line), 3);
        EXPECT_STREQ(line.data(), "ONE");
        ASSERT_EQ(send_command(ctx, settings.gpib_address, "OFV"), 0);
        std::vector<uint8_t> block;
        if (c.dropped) {
            EXPECT_EQ(ibnyinput(ctx, settings.gpib_address, block), 3);
            EXPECT_EQ(text_of(block, block.size()), "abc");
            EXPECT_TRUE(host.messages.empty());
        } else {
            // Here the stray line arrived after the command, so it is the first thing the block
            // reader sees.
            EXPECT_EQ(ibnyinput(ctx, settings.gpib_address, block), -1);
            EXPECT_EQ(host.messages,
                      std::vector<std::string>{socket_report_text(kOpInputingString, kErrorNotABlock)});
        }
        EXPECT_EQ(server.lines(), std::vector<std::string>{"OFV"});
        close_link(ctx);
        host.messages.clear();
    }
}

// A block takes memory as its data arrive, not as its header announces, and
// comes out whole however often it grew.
TEST_F(SocketReaders, ANewBlockGrowsWithWhatArrives) {
    // Three million bytes; "#73000000" gives seven length digits.
    std::string data(3'000'000, '\0');
    std::iota(data.begin(), data.end(), 'a');
    serve({"#73000000" + data.substr(0, 5000), data.substr(5000, 2'000'000), data.substr(2'005'000) + "\n"});
    std::vector<uint8_t> block;
    ASSERT_EQ(ibnyinput(ctx, settings.gpib_address, block), 3'000'000);
    // EXPECT_TRUE on a comparison keeps a mismatch from printing megabytes of data.
    EXPECT_TRUE(text_of(block, block.size()) == data);
    EXPECT_GE(block.capacity(), block.size() + 16);
    end_case();

    // About 111 MB announced, a thousand bytes sent.
    serve({"#9111000000" + std::string(1000, 'x')});
    std::vector<uint8_t> announced;
    std::size_t largest = 0;
    // Each pump notes the largest capacity the block has reached and, once past twenty pumps, asks
    // the read to abort.
    on_pump([&] {
        largest = std::max(largest, announced.capacity());
        if (host.pumps > 20) link.abort_request = 1;
    });
    EXPECT_EQ(ibnyinput(ctx, settings.gpib_address, announced), -1);
    EXPECT_GT(largest, 0u);
    // 1 << 20 is 1048576, so while waiting the block may grow to about 1 MB at most, far below the
    // announced size.
    EXPECT_LE(largest, std::size_t{1} << 20);
    EXPECT_EQ(announced.capacity(), 0u);
}

}  // namespace
}  // namespace quelix::test
