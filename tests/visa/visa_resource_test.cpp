// Resource strings composed from the settings and parsed by the built-in
// backend.
#include "core/settings.h"
#include "link/visa_resource.h"

#include <gtest/gtest.h>

namespace quelix {
namespace {

// One row of the table: the settings fields a case sets and the exact resource string it expects
// back.
struct ResourceCase {
    uint16_t protocol;
    uint32_t vendor, product;
    const char* serial;
    const char* ip;
    const char* expected;
};

TEST(VisaResource, ComposesTheResourceStringOfTheProtocol) {
    // The USB rows show vendor and product printed in upper-case hex with at least four digits
    // (0x12345 keeps all five, 0xabcdef becomes 0xABCDEF, 7 becomes 0x0007), and an empty serial
    // leaving an empty field between separators. The TCP/IP rows show that only the IP address is
    // used, whatever the USB fields hold.
    const ResourceCase cases[] = {
        {kProtocolUsb, 0x1A2B, 0x00C4, "ABC", "", "USB0::0x1A2B::0x00C4::ABC::INSTR"},
        {kProtocolUsb, 0x12345, 0xabcdef, "S1", "", "USB0::0x12345::0xABCDEF::S1::INSTR"},
        {kProtocolUsb, 0, 7, "", "", "USB0::0x0000::0x0007::::INSTR"},
        {kProtocolVxi11, 0x1A2B, 0x00C4, "ABC", "10.0.0.5", "TCPIP::10.0.0.5::INSTR"},
        // Any protocol other than USB names a TCP/IP resource.
        {kProtocolGpib, 0, 0, "", "127.0.0.1", "TCPIP::127.0.0.1::INSTR"},
    };
    for (const ResourceCase& c : cases) {
        // Labels any failure with the expected string so the failing row can be told apart.
        SCOPED_TRACE(c.expected);
        // Each row starts from fresh settings, so nothing carries over from the previous row.
        Settings s = start_settings();
        s.protocol = c.protocol;
        s.usb_vendor_id = c.vendor;
        s.usb_product_id = c.product;
        set_field_text(s.usb_serial, c.serial);
        set_field_text(s.ip_address, c.ip);
        EXPECT_EQ(visa_resource_string(s), c.expected);
    }
}

TEST(VisaResource, LongFieldsAreCutToTheBuffer) {
    Settings s = start_settings();
    s.protocol = kProtocolUsb;
    s.usb_vendor_id = 0xFFFFFFFF;
    s.usb_product_id = 0xFFFFFFFF;
    set_field_text(s.usb_serial, std::string(40, 'S'));
    // All-ones ids and a 40-character serial make the full text too long, and the result is
    // expected to be cut to exactly kVisaResourceBufferSize - 1 characters.
    EXPECT_EQ(visa_resource_string(s).size(), kVisaResourceBufferSize - 1);
}

TEST(VisaResource, ParsesTcpipAndUsbResources) {
    const auto tcp = parse_visa_resource("TCPIP::10.0.0.5::INSTR");
    ASSERT_TRUE(tcp);
    EXPECT_EQ(tcp->kind, VisaResource::Kind::kTcpip);
    EXPECT_EQ(tcp->host, "10.0.0.5");
    // A TCP/IP resource that names no device gets inst0.
    EXPECT_EQ(tcp->device, "inst0");
    // Prefix and suffix are matched regardless of case, a board number after TCPIP is accepted,
    // and an explicit device name is kept.
    const auto named = parse_visa_resource("tcpip0::analyser.lab::inst1::instr");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->device, "inst1");
    const auto usb = parse_visa_resource("USB0::0x1A2B::0x00C4::ABC::INSTR");
    ASSERT_TRUE(usb);
    EXPECT_EQ(usb->kind, VisaResource::Kind::kUsb);
    EXPECT_EQ(usb->vendor_id, 0x1A2Bu);
    EXPECT_EQ(usb->product_id, 0x00C4u);
    EXPECT_EQ(usb->serial, "ABC");
    // Decimal ids are accepted as well as hex, and so are a USB prefix without a board number and
    // a fifth field before INSTR.
    EXPECT_EQ(parse_visa_resource("USB::6699::196::X::0::INSTR")->vendor_id, 6699u);
}

TEST(VisaResource, RejectsMalformedResources) {
    // Rejected cases: empty text, a missing or empty host, a suffix other than INSTR, GPIB, USB
    // without a serial, non-hex digits after 0x, an eleven-digit product id, an unknown prefix
    // beginning with TCPIP, and a USB resource with too many fields.
    for (const char* bad : {"", "INSTR", "TCPIP::INSTR", "TCPIP::::INSTR", "TCPIP::host::SOCKET", "GPIB0::6::INSTR",
                            "USB0::0x1A2B::0x00C4::INSTR", "USB0::0xZZ::0x00C4::A::INSTR",
                            "USB0::0x1A2B::99999999999::A::INSTR", "TCPIPX::host::INSTR", "USB0::1::2::A::B::C::INSTR"}) {
        EXPECT_FALSE(parse_visa_resource(bad)) << bad;
    }
}

}  // namespace
}  // namespace quelix
