/*
 * Checks the definite block header parser byte by byte and the size cap on new blocks. feed()
 * resets a parser and passes it the digits that follow "#", one byte per call, collecting every
 * answer. The parser answers kBlockHeaderMoreNeeded until the announced number of length digits is
 * in, then the length itself, and kNotABlockHeader for a zero digit count or anything that is not
 * a digit. allocate_new_block refuses sizes above kMaxNewBlockSize before allocating anything,
 * freeing the caller's vector and reporting out of memory.
 */
#include "core/headless_host.h"
#include "link/block_header.h"
#include "link/link_messages.h"

#include <gtest/gtest.h>

#include <string>

namespace quelix {
namespace {

// Feeds the bytes after the "#" and collects every answer.
std::vector<int32_t> feed(const std::string& bytes) {
    BlockHeaderParser parser;
    // A byte of 0 with the reset flag puts the parser back to its start; the answer to the reset
    // is not collected.
    parse_block_header(parser, 0, true);
    std::vector<int32_t> results;
    for (char c : bytes) results.push_back(parse_block_header(parser, static_cast<uint8_t>(c)));
    return results;
}

TEST(BlockHeader, ParsesByteByByte) {
    const int32_t more = kBlockHeaderMoreNeeded;
    const std::pair<std::string, std::vector<int32_t>> cases[] = {
        {"15", {more, 5}},
        {"3100", {more, more, more, 100}},
        {"9999999999", {more, more, more, more, more, more, more, more, more, 999999999}},
        {"0", {kNotABlockHeader}},            // indefinite form
        {"x", {kNotABlockHeader}},
        {"2a", {more, kNotABlockHeader}},
        {"10", {more, 0}},                    // a completed length of 0
        {"200", {more, more, 0}},
    };
    // The streamed bytes are printed alongside any failure to show which case went wrong.
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(feed(bytes), expected) << bytes;
}

TEST(BlockHeader, TakesNoBytesAfterCompletionAndResets) {
    BlockHeaderParser parser;
    ASSERT_EQ(parse_block_header(parser, '1'), kBlockHeaderMoreNeeded);
    ASSERT_EQ(parse_block_header(parser, '7'), 7);
    // A parser that has finished rejects further bytes until it is reset.
    EXPECT_EQ(parse_block_header(parser, '7'), kNotABlockHeader);
    parse_block_header(parser, 0, true);
    EXPECT_EQ(parse_block_header(parser, '1'), kBlockHeaderMoreNeeded);
    EXPECT_EQ(parse_block_header(parser, '4'), 4);
}

TEST(BlockHeader, NewBlockAboveTheCapIsRefusedBeforeAllocation) {
    HeadlessHost host;
    std::vector<uint8_t> block(10);
    // One byte over the cap fails, and the vector's earlier ten elements are released, leaving
    // capacity 0.
    EXPECT_FALSE(allocate_new_block(host, kMaxNewBlockSize + 1, block));
    EXPECT_EQ(block.capacity(), 0u);
    EXPECT_EQ(host.messages, std::vector<std::string>{std::string(kTextOutOfMemoryIbnyinput)});

    EXPECT_TRUE(allocate_new_block(host, 21, block));
    EXPECT_EQ(block.size(), 21u);
    // Only the refused size produced a report; the accepted one adds none.
    EXPECT_EQ(host.messages.size(), 1u);
}

}  // namespace
}  // namespace quelix
