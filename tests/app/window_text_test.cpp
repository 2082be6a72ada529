// What the title and the status line call the link and the document, and
// the list of recent files behind the File menu.
#include "app/document_names.h"
#include "app/interface_summary.h"
#include "app/window_memory.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace quelix {
namespace {

// One Settings object holds the fields of every link, and each case changes only the protocol, so
// each summary must pick its own fields: the USB ids 0x957 and 0x1745 appear as four hex digits,
// "0957:1745", and GPIB board 1, address 6 appears as "GPIB1 address 06".
TEST(WindowText, InterfaceSummaryPerLink) {
    struct Case {
        uint16_t protocol;
        const char* summary;
    };
    const Case cases[] = {
        {kProtocolTcp, "TCP 10.1.2.3:5025"},   {kProtocolUdp, "UDP 10.1.2.3:5001"},
        {kProtocolVxi11, "VXI-11 10.1.2.3"},   {kProtocolUsb, "USB 0957:1745"},
        {kProtocolGpib, "GPIB1 address 06"},
    };
    Settings s = start_settings();
    set_field_text(s.ip_address, "10.1.2.3");
    s.tcp_port = 5025;
    s.udp_port = 5001;
    s.usb_vendor_id = 0x957;
    s.usb_product_id = 0x1745;
    s.gpib_board = 1;
    s.gpib_address = 6;
    for (const Case& c : cases) {
        s.protocol = c.protocol;
        EXPECT_EQ(interface_summary(s), c.summary);
    }
    // The loop leaves GPIB as the protocol, so the not-connected text carries the GPIB summary
    // after an em dash.
    EXPECT_EQ(not_connected_status(s), "Not connected \u2014 Interface: GPIB1 address 06");
}

TEST(WindowText, CapturedDocumentsAreNamedByKindAndModel) {
    struct Case {
        uint16_t type;
        const char* model;
        const char* name;
        const char* status;
    };
    const Case cases[] = {
        {kCapturePlot, "5862A", "Captured plot (5862A)", "Captured plot from 5862A"},
        {kCaptureBitmap, "KX8406", "Captured screen bitmap (KX8406)", "Captured screen bitmap from KX8406"},
        {kCapturePrinterGraphics, "", "Captured printer page", "Captured printer page"},
        {kCaptureServiceLog, "VN300A", "Captured service log (VN300A)", "Captured service log from VN300A"},
    };
    // With an empty model, as for the printer page, the name and the status both leave out the
    // model and its parentheses or "from".
    for (const Case& c : cases) {
        EXPECT_EQ(captured_document_name(c.type, c.model), c.name);
        EXPECT_EQ(captured_status(c.type, c.model), c.status);
    }
    EXPECT_EQ(window_title_for("plot.hgl"), QString::fromUtf8("plot.hgl \u2014 Quelix"));
}

// Newest first, each once, at most eight; names are kept whole.
TEST(WindowMemory, RecentFilesNewestFirstWithoutRepeats) {
    test::TempDir dir;
    // Each test run gets its own file in a fresh temporary directory, so the list starts empty.
    const WindowMemory memory(QString::fromStdString((dir / "window.ini").string()));
    EXPECT_TRUE(memory.recent_files().isEmpty());
    // Ten paths are added, and only run 3 to run 10 fit. Adding run 5 again moves it to the front
    // instead of listing it twice: 5, 10, 9, 8, 7, 6, 4, 3.
    for (int i = 1; i <= 10; ++i) memory.add_recent_file(QStringLiteral("/data/run %1.hgl").arg(i));
    memory.add_recent_file(QStringLiteral("/data/run 5.hgl"));
    const QStringList files = memory.recent_files();
    ASSERT_EQ(files.size(), kRecentFilesMax);
    EXPECT_EQ(files.front(), "/data/run 5.hgl");
    EXPECT_EQ(files.at(1), "/data/run 10.hgl");
    EXPECT_EQ(files.count("/data/run 5.hgl"), 1);
    EXPECT_FALSE(files.contains("/data/run 2.hgl"));
    // Removing run 10 closes the gap, so run 9 moves up to second place.
    memory.remove_recent_file(QStringLiteral("/data/run 10.hgl"));
    EXPECT_EQ(memory.recent_files().at(1), "/data/run 9.hgl");
}

}  // namespace
}  // namespace quelix
