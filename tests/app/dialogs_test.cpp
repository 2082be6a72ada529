#include "app/dialog_values.h"
#include "app/interface_dialog.h"
#include "app/setup_dialog.h"
#include "core/headless_host.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace quelix {
namespace {

TEST(DialogValues, JpegQualityClampsThroughSigned16Bits) {
    struct Case { const char* text; uint16_t quality; };
    const Case cases[] = {{"150", 100}, {"-5", 0},   {"abc", 0}, {"42", 42},  {"", 0},
                          {"65536", 0}, {"65636", 100}, {"32768", 0}, {"7x", 7}};
    for (const Case& c : cases) EXPECT_EQ(jpeg_quality_from_text(c.text), c.quality) << c.text;
}

TEST(DialogValues, IpAddressRebuilt) {
    struct Case { const char* text; const char* address; };
    const Case cases[] = {{"192.168.1", "192.168.1.0"}, {"10.0.0.1.5", "10.0.0.1"},
                          {"abc", "0.0.0.0"},           {"", "0.0.0.0"},
                          {"300.1.x.4", "300.1.0.4"},   {"1..2", "1.0.2.0"}};
    for (const Case& c : cases) EXPECT_EQ(ip_address_from_text(c.text), c.address) << c.text;
}

TEST(DialogValues, HexIdsAndPort) {
    uint32_t v = 0x1234;
    EXPECT_TRUE(hex_id_from_text("b5g", v));
    EXPECT_EQ(v, 0xB5u);
    EXPECT_FALSE(hex_id_from_text("xyz", v));
    EXPECT_EQ(v, 0xB5u);
    EXPECT_EQ(hex_id_text(0xC4), "00C4");
    EXPECT_EQ(hex_id_text(0x1A2B3), "1A2B3");
    EXPECT_EQ(port_from_text("50000"), 50000);
    EXPECT_EQ(port_from_text("junk"), 0);
}

TEST(SetupDialog, OpensFromSettingsAndOkAppliesRules) {
    Settings s = start_settings();
    s.capture_type = 24;  // a loaded metafile: no button
    s.colour_scheme = 31;
    HeadlessHost host;
    SetupDialog dialog(s, host, nullptr);
    for (int n : {20, 21, 22, 25, 26, 28}) EXPECT_FALSE(dialog.control(n)->isChecked()) << n;
    EXPECT_TRUE(dialog.control(31)->isChecked());
    EXPECT_TRUE(dialog.control(47)->isChecked());
    EXPECT_EQ(dialog.quality_edit()->text(), "75");

    dialog.control(30)->setChecked(true);
    dialog.control(52)->setChecked(false);
    dialog.quality_edit()->setText("150");
    dialog.accept();
    EXPECT_EQ(s.capture_type, 20);
    EXPECT_EQ(s.colour_scheme, 30);
    EXPECT_EQ(s.jpeg_quality, 100);
    EXPECT_TRUE(dialog.changes().scheme_changed);
    EXPECT_TRUE(dialog.changes().multiple_traces_off);
}

TEST(SetupDialog, CancelChangesNothing) {
    Settings s = start_settings();
    HeadlessHost host;
    SetupDialog dialog(s, host, nullptr);
    dialog.control(22)->setChecked(true);
    dialog.reject();
    EXPECT_EQ(s.capture_type, 20);
}

TEST(SetupDialog, LogoFileDialogStartsAtTheCurrentLogoAndKeepsItOnCancel) {
    HeadlessHost host;
    TextField<kPathFieldSize> path{};
    set_field_text(path, "/opt/logos/ours.bmp");
    host.file_answers.push_back(std::nullopt);
    EXPECT_FALSE(choose_logo_file(host, path));
    EXPECT_EQ(field_text(path), "/opt/logos/ours.bmp");
    ASSERT_EQ(host.file_dialogs.size(), 1u);
    const FileDialogRequest& asked = host.file_dialogs[0];
    EXPECT_EQ(asked.kind, FileDialogKind::open);
    EXPECT_EQ(asked.initial_directory, "/opt/logos");
    EXPECT_EQ(asked.file_name, "ours.bmp");
    EXPECT_TRUE(asked.title.ends_with(" - Import User Logo Bitmap File"));
    ASSERT_EQ(asked.filters.size(), 1u);
    EXPECT_EQ(asked.filters[0].pattern, "*.bmp");

    host.file_answers.push_back(FileDialogAnswer{"/home/u/new.bmp", 1});
    EXPECT_TRUE(choose_logo_file(host, path));
    EXPECT_EQ(field_text(path), "/home/u/new.bmp");
}

TEST(InterfaceDialog, OpensAndOkRebuildsFields) {
    Settings s = start_settings();
    s.gpib_address = 35;   // out of range: no selection
    s.protocol = kProtocolUdp;
    InterfaceDialog dialog(s, nullptr);
    EXPECT_EQ(dialog.address_list()->currentIndex(), -1);
    for (int n : {73, 74, 76, 77}) EXPECT_FALSE(dialog.protocol_button(n)->isChecked()) << n;
    EXPECT_EQ(dialog.hs488_list()->currentText(), "3");
    EXPECT_EQ(dialog.board_list()->itemText(2), "GPIB2");
    EXPECT_EQ(dialog.address_list()->itemText(7), "07");
    EXPECT_EQ(dialog.address_list()->count(), 31);
    EXPECT_EQ(dialog.vendor_edit()->text().size(), 4);

    dialog.hs488_list()->setCurrentIndex(0);
    dialog.ip_edit()->setText("10.0.0.1.5");
    dialog.port_edit()->setText("50000");
    dialog.vendor_edit()->setText("xyz");
    dialog.product_edit()->setText("b5g");
    dialog.serial_edit()->setText("ABCDEFGHIJKLMNOPQRST");
    const uint32_t vendor_before = s.usb_vendor_id;
    dialog.accept();
    EXPECT_EQ(s.protocol, kProtocolUdp);  // no button checked: unchanged
    EXPECT_EQ(s.gpib_address, static_cast<uint16_t>(-1));
    EXPECT_EQ(s.hs488_metres, 0);
    EXPECT_EQ(field_text(s.ip_address), "10.0.0.1");
    EXPECT_EQ(s.tcp_port, 50000);
    EXPECT_EQ(s.usb_vendor_id, vendor_before);
    EXPECT_EQ(s.usb_product_id, 0xB5u);
    EXPECT_EQ(field_text(s.usb_serial), "ABCDEFGHIJKLMNOP");
}

TEST(InterfaceDialog, GpibAdapterChosenWithItsTarget) {
    Settings s = start_settings();
    s.adapter.baud = 250000;  // not in the list: still offered and kept
    InterfaceDialog dialog(s, nullptr);
    EXPECT_EQ(dialog.protocol_button(kProtocolAdapter)->text(), "GPIB adapter");
    EXPECT_EQ(dialog.baud_list()->currentText(), "250000");
    dialog.protocol_button(kProtocolAdapter)->setChecked(true);
    dialog.adapter_edit()->setText("  10.1.2.3:1234 ");
    dialog.accept();
    EXPECT_EQ(s.protocol, kProtocolAdapter);
    EXPECT_EQ(s.adapter.target, "10.1.2.3:1234");
    EXPECT_EQ(s.adapter.baud, 250000u);

    InterfaceDialog again(s, nullptr);
    EXPECT_TRUE(again.protocol_button(kProtocolAdapter)->isChecked());
    EXPECT_EQ(again.adapter_edit()->text(), "10.1.2.3:1234");
    again.baud_list()->setCurrentText("9600");
    again.accept();
    EXPECT_EQ(s.adapter.baud, 9600u);
}

TEST(InterfaceDialog, ProtocolButtonChosen) {
    Settings s = start_settings();
    InterfaceDialog dialog(s, nullptr);
    EXPECT_TRUE(dialog.protocol_button(73)->isChecked());
    dialog.protocol_button(74)->setChecked(true);
    EXPECT_FALSE(dialog.protocol_button(73)->isChecked());
    dialog.accept();
    EXPECT_EQ(s.protocol, kProtocolTcp);
}

}  // namespace
}  // namespace quelix
