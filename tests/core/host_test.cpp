/*
 * Checks that report_failure on a HeadlessHost clears the wait cursor, beeps once and records the
 * message text unchanged.
 */
#include "core/headless_host.h"

#include <gtest/gtest.h>

namespace quelix {
namespace {

TEST(HeadlessHost, RecordsMessagesVerbatimAndFailureForm) {
    HeadlessHost host;
    host.set_wait_cursor();
    const std::string text = "TCP/IP error\nwhile connecting socket\n  Terminated from keyboard  \n";
    // The text keeps its newlines and leading and trailing spaces, so any trimming would show up
    // in the recorded message.
    report_failure(host, text);
    EXPECT_FALSE(host.wait_cursor_shown());
    EXPECT_EQ(host.beeps, 1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], text);
}

}  // namespace
}  // namespace quelix
