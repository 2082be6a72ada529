/*
 * Checks the text the link shows when it fails. It covers the phrase for each operation code, the
 * text for each error code, and the three-line report each link builds from the two. It also
 * checks that the report functions show a message only once an error code is non-zero.
 */
#include "core/headless_host.h"
#include "core/settings.h"
#include "link/link_context.h"
#include "link/link_messages.h"

#include <gtest/gtest.h>

namespace quelix {
namespace {

// Codes 19, 255 and 1000 have no phrase of their own, so each gets the same unknown-operation
// phrase; the code is streamed into the failure output to show which case broke.
TEST(LinkMessages, OperationPhrasesLookUpEveryCodeAndFallBackForOthers) {
    const std::pair<uint16_t, const char*> cases[] = {
        {0, "inputing a string"},
        {1, "outputing a string"},
        {4, "sending the end message"},
        {8, "sending the talk address"},
        {18, "taking control"},
        {34, "connecting socket"},
        {19, "performing unknown operation"},
        {255, "performing unknown operation"},
        {1000, "performing unknown operation"},
    };
    for (const auto& [code, phrase] : cases) EXPECT_EQ(operation_phrase(code), phrase) << code;
}

// Codes 128 to 137 carry the link's own failures after the IBERR texts, while 8, 138 and -1 have
// no entry and take the undefined text, so a gap, the value just past the range and a negative
// code are all covered.
TEST(LinkMessages, ErrorTextsLookUpEveryCodeAndFallBackForOthers) {
    const std::pair<int32_t, const char*> cases[] = {
        {0, "DOS error"},
        {2, "Write function detected no Listeners"},
        {20, "The return buffer is full"},
        {128, "Terminated on timeout"},
        {129, "Terminated from keyboard"},
        {130, "Not all bytes transmitted"},
        {131, "Undefined IBERR value"},
        {132, "Connection closed by the analyser"},
        {133, "Connection reset by the analyser"},
        {134, "Send or receive failed"},
        {135, "Reply is not a definite-length block"},
        {136, "Block ended before its announced length"},
        {137, "Block longer than the reply buffer"},
        {138, "Undefined IBERR value"},
        {8, "Undefined IBERR value"},
        {-1, "Undefined IBERR value"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(link_error_text(code), text) << code;
}

// Each report names the link and the operation phrase, then gives the error text, then advice
// naming the cable; for VISA the protocol picks the names, so kProtocolVxi11 reads VXI-11 in the
// first line yet advises on the Ethernet cable.
TEST(LinkMessages, ThreeLineReportsForEachLink) {
    EXPECT_EQ(gpib_report_text(8, 6),
              "GPIB error while sending the talk address\nI/O operation aborted\nEnsure that:\n"
              "(1) The VNA GPIB cable is connected\n(2) The VNA GPIB address is set correctly");
    EXPECT_EQ(socket_report_text(34, 129),
              "TCP/IP error while connecting socket\nTerminated from keyboard\nEnsure that:\n"
              "(1) The TCP/IP cable is connected\n(2) The TCP/IP address is set correctly");
    EXPECT_EQ(visa_report_text(kProtocolUsb, 0, 129),
              "USB error while inputing a string\nTerminated from keyboard\nEnsure that:\n"
              "(1) The USB cable is connected\n(2) The USB address is set correctly");
    EXPECT_EQ(visa_report_text(kProtocolVxi11, 1, 129),
              "VXI-11 error while outputing a string\nTerminated from keyboard\nEnsure that:\n"
              "(1) The Ethernet cable is connected\n(2) The Ethernet address is set correctly");
}

// With every code still zero, neither report shows anything or beeps; once the error codes are
// set, each call shows one message and beeps once, and the wait cursor set beforehand is gone by
// the end.
TEST(LinkMessages, ReportsShowOnlyForANonZeroCode) {
    HeadlessHost host;
    Settings settings = start_settings();
    settings.protocol = kProtocolVxi11;
    LinkSession link;
    LinkContext ctx{link, settings, host};
    host.set_wait_cursor();

    report_socket_error(ctx);
    report_visa_error(ctx);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.beeps, 0);

    // Both reports below read this shared operation code, so each names "sending the end message".
    link.operation_code = 4;
    link.socket_error_code = 131;
    report_socket_error(ctx);
    link.visa_error_code = 129;
    report_visa_error(ctx);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0], socket_report_text(4, 131));
    EXPECT_EQ(host.messages[1], visa_report_text(kProtocolVxi11, 4, 129));
    EXPECT_EQ(host.beeps, 2);
    EXPECT_FALSE(host.wait_cursor_shown());
}

}  // namespace
}  // namespace quelix
