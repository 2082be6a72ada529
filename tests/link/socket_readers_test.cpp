// The socket reply readers against exact byte sequences: each string in a
// case's `parts` lands in a receive of its own.
#include "link/command_io.h"
#include "link/link_messages.h"
#include "link_fixture.h"

#include <numeric>

namespace quelix::test {
namespace {

using namespace std::string_literals;

struct ReaderCase {
    const char* name;
    std::vector<std::string> parts;
    int32_t count;       // what the command layer returns
    std::string data;    // the bytes it delivers
};

std::string text_of(const std::vector<uint8_t>& bytes, std::size_t n) {
    return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

class SocketReaders : public LinkTest {
protected:
    void serve(const std::vector<std::string>& parts) {
        server_ = std::make_unique<LoopbackServer>(pieces(parts));
        ASSERT_EQ(connect_to(*server_), 0);
    }
    std::unique_ptr<LoopbackServer> server_;
};

TEST_F(SocketReaders, NewBlockReplies) {
    const ReaderCase cases[] = {
        {"block and line feed in one receive", {"#15hello\n"}, 5, "hello"},
        {"leading zeros", {"\0\0\0#15hello\n"s}, 5, "hello"},
        {"a receive of zeros only", {"\0\0"s, "#15hello\n"}, 5, "hello"},
        {"zeros inside the data are data", {"#15", "\0\0abc"s, "\n"}, 5, "\0\0abc"s},
        {"text before the #", {"OK;#15hello\n"}, 5, "hello"},
        {"# alone", {"#", "15hello\n"}, 5, "hello"},
        {"header split in its digits", {"#2", "1", "0abcdefghij\n"}, 10, "abcdefghij"},
        {"data end at a receive boundary", {"#15hello", "\n"}, 5, "hello"},
        {"data split, trailer later", {"#15he", "llo", "xyz", "\n"}, 5, "hello"},
        {"bytes between data and line feed", {"#15helloXYZ\n"}, 5, "hello"},
        {"byte by byte", {"#", "1", "3", "a", "b", "c", "\n"}, 3, "abc"},
        {"indefinite form", {"#0hello\n"}, -1, ""},
        {"length of zero", {"#10\n"}, -1, ""},
        {"non-digit in the length", {"#2a5hello\n"}, -1, ""},
        {"no # in 512 bytes", {std::string(300, 'x'), std::string(300, 'y')}, -1, ""},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.parts);
        std::vector<uint8_t> block;
        EXPECT_EQ(ibnyinput(ctx, settings.gpib_address, block), c.count);
        if (c.count > 0) {
            EXPECT_EQ(text_of(block, block.size()), c.data);
            EXPECT_GE(block.capacity(), block.size() + 16);
        } else {
            EXPECT_EQ(block.capacity(), 0u);
        }
        EXPECT_TRUE(host.messages.empty());
        close_link(ctx);
        server_.reset();
    }
}

TEST_F(SocketReaders, LargeBlockOverManyReceives) {
    std::string data(300000, '\0');
    std::iota(data.begin(), data.end(), 'A');
    serve({"#6300000" + data.substr(0, 1000), data.substr(1000) + "\n"});
    std::vector<uint8_t> block;
    ASSERT_EQ(ibnyinput(ctx, settings.gpib_address, block), 300000);
    EXPECT_EQ(text_of(block, block.size()), data);
}

TEST_F(SocketReaders, ARecycledBlockKeepsItsStorageAndHoldsOnlyTheNewData) {
    serve({"#210abcdefghij\n#13xyz\n#1"});
    std::vector<uint8_t> block;
    ASSERT_EQ(ibnyinput(ctx, settings.gpib_address, block), 10);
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

TEST_F(SocketReaders, BlockOrLineReplies) {
    const ReaderCase cases[] = {
        {"block with its line feed counted", {"#15hello\n"}, 6, "hello\n"},
        {"plain line", {"1,2,3\n"}, 6, "1,2,3\n"},
        {"leading zeros", {"\0\0#15hello\n"s}, 6, "hello\n"},
        {"text before the # is dropped", {"OK;#15hello\n"}, 6, "hello\n"},
        {"# alone", {"#", "15hello\n"}, 6, "hello\n"},
        {"header split in its digits", {"#1", "5", "hello\n"}, 6, "hello\n"},
        {"data end at a receive boundary", {"#15hello", "\n"}, 6, "hello\n"},
        {"data split", {"#15he", "llo\n"}, 6, "hello\n"},
        {"trailer counted up to the line feed", {"#15helloXY\n"}, 8, "helloXY\n"},
        {"a # in the trailer is trailer", {"#15hello#13abc\n"}, 12, "hello#13abc\n"},
        {"indefinite form is a plain line", {"#0\n"}, 3, "#0\n"},
        {"zero length is a plain line", {"#10\n"}, 4, "#10\n"},
        {"split bad header goes on as a line", {"#", "1", "x\n"}, 4, "#1x\n"},
        {"block longer than the buffer fails", {"#240" + std::string(40, 'z') + "\n"}, -1, ""},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.parts);
        std::vector<uint8_t> buffer(32, 0xEE);
        const int32_t count = read_block_into(ctx, settings.gpib_address, buffer);
        EXPECT_EQ(count, c.count);
        if (count > 0) {
            EXPECT_EQ(text_of(buffer, static_cast<std::size_t>(count)), c.data);
        }
        close_link(ctx);
        server_.reset();
    }
}

TEST_F(SocketReaders, ReplyLines) {
    struct LineCase {
        const char* name;
        std::vector<std::string> parts;
        std::size_t size;
        int32_t count;
        std::string text;
    };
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
        std::vector<char> buffer(c.size, 'Q');
        EXPECT_EQ(read_reply_line(ctx, settings.gpib_address, buffer), c.count);
        EXPECT_EQ(std::string(buffer.data()), c.text);
        close_link(ctx);
        server_.reset();
    }
}

TEST_F(SocketReaders, BytesAfterAReplyAreKeptForTheNextRead) {
    // Two lines in one send, and a block with the next reply behind it.
    serve({"ONE\nTWO\r\n", "#15hello\n\0NEXT\n#13abc\nEND\n"s});
    std::vector<char> line(64);
    EXPECT_EQ(read_reply_line(ctx, settings.gpib_address, line), 3);
    EXPECT_STREQ(line.data(), "ONE");
    EXPECT_EQ(read_reply_line(ctx, settings.gpib_address, line), 4);
    EXPECT_STREQ(line.data(), "TWO\r");
    std::vector<uint8_t> block;
    EXPECT_EQ(ibnyinput(ctx, settings.gpib_address, block), 5);
    EXPECT_EQ(read_reply_line(ctx, settings.gpib_address, line), 4);
    EXPECT_STREQ(line.data(), "NEXT");
    std::vector<uint8_t> buffer(16);
    EXPECT_EQ(read_block_into(ctx, settings.gpib_address, buffer), 4);
    EXPECT_EQ(text_of(buffer, 4), "abc\n");
    EXPECT_EQ(read_reply_line(ctx, settings.gpib_address, line), 3);
    EXPECT_STREQ(line.data(), "END");
}

}  // namespace
}  // namespace quelix::test
