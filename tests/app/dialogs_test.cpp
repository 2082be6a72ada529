/*
 * Checks the text parsers behind the dialog fields, then the Setup and Interface dialogs built
 * directly on a Settings value with a HeadlessHost. Each dialog writes into that Settings only
 * when accepted. A refused field is reported through host.messages, and the dialog stays open with
 * nothing stored. The tables trace each parser and check through its edge inputs.
 */
#include "app/dialog_values.h"
#include "app/interface_dialog.h"
#include "app/setup_dialog.h"
#include "core/headless_host.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace quelix {
namespace {

TEST(DialogValues, JpegQualityClampsThroughSigned16Bits) {
    struct Case { const char* text; uint16_t quality; };
    // Consistent with the number being taken modulo 65536 as signed 16 bits, then clamped to
    // 0..100. 65536 becomes 0, 65636 becomes 100, and 32768 becomes -32768 and so 0. Only leading
    // digits count: "7x" gives 7.
    const Case cases[] = {{"150", 100}, {"-5", 0},   {"abc", 0}, {"42", 42},  {"", 0},
                          {"65536", 0}, {"65636", 100}, {"32768", 0}, {"7x", 7}};
    for (const Case& c : cases) EXPECT_EQ(jpeg_quality_from_text(c.text), c.quality) << c.text;
}

TEST(DialogValues, IpAddressIsADottedQuad) {
    struct Case { const char* text; std::optional<std::string> address; };
    const Case cases[] = {
        {"192.168.1.10", "192.168.1.10"}, {" 10.0.0.1 ", "10.0.0.1"},   {"010.000.0.255", "10.0.0.255"},
        {"0.0.0.0", "0.0.0.0"},           {"192.168.1", std::nullopt}, {"10.0.0.1.5", std::nullopt},
        {"999.1.1.1", std::nullopt},      {"256.0.0.1", std::nullopt}, {"1..2.3", std::nullopt},
        {"a.b.c.d", std::nullopt},        {"1.2.3.-4", std::nullopt},  {"1.2.3.4x", std::nullopt},
        {"", std::nullopt},               {"1.2.3.4 5", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ipv4_address_from_text(c.text), c.address) << c.text;
}

TEST(DialogValues, PortIsOneTo65535InDigits) {
    struct Case { const char* text; std::optional<uint16_t> port; };
    // Decimal only, 1 to 65535, with outer spaces trimmed. 0, 65536, signs, hex, inner spaces and
    // trailing letters give no port.
    const Case cases[] = {
        {"5000", 5000},  {"1", 1},  {"65535", 65535},  {" 50000 ", 50000},    {"0", std::nullopt},
        {"65536", std::nullopt},    {"99999x", std::nullopt}, {"-5", std::nullopt}, {"+80", std::nullopt},
        {"", std::nullopt},         {"5 000", std::nullopt},  {"0x50", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(tcp_port_from_text(c.text), c.port) << c.text;
}

TEST(DialogValues, UsbIdsAreUpToFourHexDigits) {
    struct Case { const char* text; std::optional<uint32_t> id; };
    // One to four hex digits in either case, with an optional 0x prefix. Five digits, a bare 0x, a
    // sign or a non-hex letter give nothing.
    const Case cases[] = {
        {"0957", 0x0957}, {"b5", 0xB5},    {"FFFF", 0xFFFF},   {"0x1AB1", 0x1AB1}, {" c4 ", 0xC4},
        {"b5g", std::nullopt}, {"xyz", std::nullopt}, {"10000", std::nullopt}, {"", std::nullopt},
        {"0x", std::nullopt},  {"-1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(usb_id_from_text(c.text), c.id) << c.text;
    // Padded to four uppercase digits. Values needing more digits are written in full.
    EXPECT_EQ(hex_id_text(0xC4), "00C4");
    EXPECT_EQ(hex_id_text(0x1A2B3), "1A2B3");
}

TEST(SetupDialog, OpensFromSettingsAndOkAppliesRules) {
    Settings s = start_settings();
    // With type 24 none of the capture buttons 20, 21, 22, 25, 26 or 28 starts checked.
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
    // After accept, capture_type is 20 and colour_scheme is 30. The 150 is clamped to 100.
    // Unchecking control 52 is reported as multiple_traces_off.
    dialog.accept();
    EXPECT_EQ(s.capture_type, 20);
    EXPECT_EQ(s.colour_scheme, 30);
    EXPECT_EQ(s.jpeg_quality, 100);
    EXPECT_TRUE(dialog.changes().scheme_changed);
    EXPECT_TRUE(dialog.changes().multiple_traces_off);
}

TEST(SetupDialog, OpensWithTheFocusOnTheCheckedCaptureType) {
    Settings s = start_settings();
    s.capture_type = kCaptureServiceLog;
    HeadlessHost host;
    SetupDialog dialog(s, host, nullptr);
    EXPECT_EQ(dialog.focusWidget(), dialog.control(kCaptureServiceLog));
}

// On a screen too small for it the dialog is cut to fit and its body
// scrolls: OK and Cancel stay inside the dialog.
TEST(SetupDialog, FitsASmallScreenWithItsButtonsReachable) {
    Settings s = start_settings();
    HeadlessHost host;
    SetupDialog dialog(s, host, nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const int natural = dialog.height();
    // Half the natural height. The dialog must keep that height, and the body's scroll bar takes
    // up the rest.
    dialog.resize(dialog.width(), natural / 2);
    QTest::qWait(20);
    EXPECT_EQ(dialog.height(), natural / 2);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    // The whole button box lies inside the dialog's rectangle, so OK and Cancel can be reached.
    EXPECT_TRUE(dialog.rect().contains(QRect(buttons->mapTo(&dialog, QPoint(0, 0)), buttons->size())));
    auto* body = dialog.findChild<QScrollArea*>();
    ASSERT_NE(body, nullptr);
    EXPECT_GT(body->verticalScrollBar()->maximum(), 0);
}

TEST(SetupDialog, CancelChangesNothing) {
    Settings s = start_settings();
    HeadlessHost host;
    SetupDialog dialog(s, host, nullptr);
    dialog.control(22)->setChecked(true);
    // Checking 22 and then rejecting leaves the start capture type of 20.
    dialog.reject();
    EXPECT_EQ(s.capture_type, 20);
}

TEST(SetupDialog, LogoFileDialogStartsAtTheCurrentLogoAndKeepsItOnCancel) {
    HeadlessHost host;
    TextField<kPathFieldSize> path{};
    set_field_text(path, "/opt/logos/ours.bmp");
    // A nullopt answer acts as cancel: the call returns false and the path stays as it was.
    host.file_answers.push_back(std::nullopt);
    EXPECT_FALSE(choose_logo_file(host, path));
    EXPECT_EQ(field_text(path), "/opt/logos/ours.bmp");
    ASSERT_EQ(host.file_dialogs.size(), 1u);
    const FileDialogRequest& asked = host.file_dialogs[0];
    EXPECT_EQ(asked.kind, FileDialogKind::open);
    // The request splits the current path into its directory and file name.
    EXPECT_EQ(asked.initial_directory, "/opt/logos");
    EXPECT_EQ(asked.file_name, "ours.bmp");
    EXPECT_TRUE(asked.title.ends_with(" - Import User Logo Bitmap File"));
    ASSERT_EQ(asked.filters.size(), 1u);
    EXPECT_EQ(asked.filters[0].pattern, "*.bmp");

    // A real answer returns true and replaces the whole path.
    host.file_answers.push_back(FileDialogAnswer{"/home/u/new.bmp", 1});
    EXPECT_TRUE(choose_logo_file(host, path));
    EXPECT_EQ(field_text(path), "/home/u/new.bmp");
}

TEST(InterfaceDialog, OpensAndOkStoresFields) {
    Settings s = start_settings();
    s.gpib_address = 35;   // out of range: no selection
    s.protocol = kProtocolUdp;
    HeadlessHost host;
    InterfaceDialog dialog(s, host, nullptr);
    // Address 35 is not in the 31-entry list, so nothing is selected.
    EXPECT_EQ(dialog.address_list()->currentIndex(), -1);
    for (int n : {73, 74, 76, 77}) EXPECT_FALSE(dialog.protocol_button(n)->isChecked()) << n;
    EXPECT_EQ(dialog.hs488_list()->currentText(), "3");
    EXPECT_EQ(dialog.board_list()->itemText(2), "GPIB2");
    EXPECT_EQ(dialog.address_list()->itemText(7), "07");
    EXPECT_EQ(dialog.address_list()->count(), 31);
    EXPECT_EQ(dialog.vendor_edit()->text().size(), 4);

    dialog.hs488_list()->setCurrentIndex(0);
    dialog.ip_edit()->setText("10.0.0.7");
    dialog.port_edit()->setText("50000");
    dialog.vendor_edit()->setText("xyz");  // not used by UDP: left as it was
    dialog.product_edit()->setText("b5");
    dialog.serial_edit()->setText("ABCDEFGHIJKLMNOPQRST");
    const uint32_t vendor_before = s.usb_vendor_id;
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(s.protocol, kProtocolUdp);  // no button checked: unchanged
    // The unselected list index -1 is stored as the uint16_t it converts to.
    EXPECT_EQ(s.gpib_address, static_cast<uint16_t>(-1));
    EXPECT_EQ(s.hs488_metres, 0);
    EXPECT_EQ(field_text(s.ip_address), "10.0.0.7");
    EXPECT_EQ(s.tcp_port, 50000);
    EXPECT_EQ(s.usb_vendor_id, vendor_before);
    EXPECT_EQ(s.usb_product_id, 0xB5u);
    // Twenty characters typed; the stored serial keeps the first 16.
    EXPECT_EQ(field_text(s.usb_serial), "ABCDEFGHIJKLMNOP");
}

TEST(InterfaceDialog, GpibAdapterChosenWithItsTarget) {
    Settings s = start_settings();
    // A baud rate that is not in the list is still shown, and it is kept when left alone.
    s.adapter.baud = 250000;  // not in the list: still offered and kept
    HeadlessHost host;
    InterfaceDialog dialog(s, host, nullptr);
    EXPECT_EQ(dialog.protocol_button(kProtocolAdapter)->text(), "GPIB adapter");
    EXPECT_EQ(dialog.baud_list()->currentText(), "250000");
    dialog.protocol_button(kProtocolAdapter)->setChecked(true);
    dialog.adapter_edit()->setText("  10.1.2.3:1234 ");
    dialog.accept();
    EXPECT_EQ(s.protocol, kProtocolAdapter);
    // The adapter target is stored with its outer spaces trimmed.
    EXPECT_EQ(s.adapter.target, "10.1.2.3:1234");
    EXPECT_EQ(s.adapter.baud, 250000u);

    // A second dialog built on the stored values reopens with the adapter checked and the trimmed
    // target.
    InterfaceDialog again(s, host, nullptr);
    EXPECT_TRUE(again.protocol_button(kProtocolAdapter)->isChecked());
    EXPECT_EQ(again.adapter_edit()->text(), "10.1.2.3:1234");
    again.baud_list()->setCurrentText("9600");
    again.accept();
    EXPECT_EQ(s.adapter.baud, 9600u);
    EXPECT_TRUE(host.messages.empty());
}

// A bad value in a field the chosen link uses is named, gets the focus and
// keeps the dialog open with nothing stored; the same value in a field the
// link does not use is no obstacle.
TEST(InterfaceDialog, RefusesBadFieldsOfTheChosenLink) {
    struct Case {
        int protocol;
        // Pointer to the InterfaceDialog accessor for the edit under test. It is called through .*
        // below.
        QLineEdit* (InterfaceDialog::*edit)() const;
        const char* text;
        const char* message;  // nullptr: accepted
    };
    const Case cases[] = {
        {kProtocolTcp, &InterfaceDialog::port_edit, "99999x", kTextBadPort},
        {kProtocolTcp, &InterfaceDialog::port_edit, "0", kTextBadPort},
        {kProtocolTcp, &InterfaceDialog::ip_edit, "999.1.1.1", kTextBadIpAddress},
        {kProtocolTcp, &InterfaceDialog::ip_edit, "192.168.1", kTextBadIpAddress},
        {kProtocolVxi11, &InterfaceDialog::ip_edit, "host.local", kTextBadIpAddress},
        {kProtocolVxi11, &InterfaceDialog::port_edit, "99999x", nullptr},
        {kProtocolUsb, &InterfaceDialog::vendor_edit, "b5g", kTextBadVendor},
        {kProtocolUsb, &InterfaceDialog::product_edit, "12345", kTextBadProduct},
        {kProtocolGpib, &InterfaceDialog::ip_edit, "999.1.1.1", nullptr},
        {kProtocolGpib, &InterfaceDialog::vendor_edit, "xyz", nullptr},
        {kProtocolAdapter, &InterfaceDialog::adapter_edit, "", kTextBadAdapter},
        {kProtocolAdapter, &InterfaceDialog::adapter_edit, "bench:0", kTextBadAdapter},
        {kProtocolAdapter, &InterfaceDialog::adapter_edit, "bench:65536", kTextBadAdapter},
        {kProtocolAdapter, &InterfaceDialog::adapter_edit, "bench:12x", kTextBadAdapter},
        {kProtocolAdapter, &InterfaceDialog::adapter_edit, "my bench", kTextBadAdapter},
        {kProtocolAdapter, &InterfaceDialog::adapter_edit, " /dev/ttyUSB0 ", nullptr},
        {kProtocolAdapter, &InterfaceDialog::ip_edit, "999.1.1.1", nullptr},
        {kProtocolTcp, &InterfaceDialog::adapter_edit, "bench:0", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.protocol) + " " + c.text);
        Settings s = start_settings();
        // Every case starts from GPIB, so clicking the case's protocol really changes it.
        s.protocol = kProtocolGpib;
        const Settings before = s;
        HeadlessHost host;
        InterfaceDialog dialog(s, host, nullptr);
        dialog.show();
        dialog.protocol_button(c.protocol)->click();
        QLineEdit* edit = (dialog.*(c.edit))();
        // The other edits get good values, so only the case's own field can be refused.
        if (edit != dialog.ip_edit()) dialog.ip_edit()->setText("10.9.8.7");  // good, but not stored alone
        // A valid adapter target, which only the adapter protocol reads.
        if (edit != dialog.adapter_edit()) dialog.adapter_edit()->setText("bench:1234");
        edit->setText(QString::fromLatin1(c.text));
        dialog.accept();
        if (c.message) {
            EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
            EXPECT_TRUE(dialog.isVisible());
            // The refused field takes the focus.
            EXPECT_EQ(dialog.focusWidget(), edit);
            // Nothing stored, not even the fields before the bad one.
            EXPECT_EQ(s.protocol, before.protocol);
            EXPECT_EQ(field_text(s.ip_address), field_text(before.ip_address));
            EXPECT_EQ(s.tcp_port, before.tcp_port);
            EXPECT_EQ(s.usb_vendor_id, before.usb_vendor_id);
            EXPECT_EQ(s.usb_product_id, before.usb_product_id);
            EXPECT_EQ(s.adapter.target, before.adapter.target);
        } else {
            EXPECT_TRUE(host.messages.empty()) << host.messages.front();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            // An accepted case stores the clicked protocol.
            EXPECT_EQ(s.protocol, c.protocol);
        }
    }
}

// Only the fields of the chosen link can be edited, and the dialog opens
// with the focus on the checked protocol.
TEST(InterfaceDialog, FieldsFollowTheChosenLink) {
    struct Case {
        int protocol;
        bool gpib_address, gpib_bus, address, port, usb, adapter;
    };
    const Case cases[] = {
        {kProtocolGpib, true, true, false, false, false, false},
        {kProtocolTcp, false, false, true, true, false, false},
        {kProtocolVxi11, false, false, true, false, false, false},
        {kProtocolUsb, false, false, false, false, true, false},
        {kProtocolAdapter, true, false, false, false, false, true},
    };
    Settings s = start_settings();
    s.protocol = kProtocolTcp;
    HeadlessHost host;
    // One dialog is reused for all cases. Clicking each protocol must enable exactly its own
    // fields.
    InterfaceDialog dialog(s, host, nullptr);
    // Opened on TCP, so the focus starts on that protocol's button.
    EXPECT_EQ(dialog.focusWidget(), dialog.protocol_button(kProtocolTcp));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        dialog.protocol_button(c.protocol)->click();
        EXPECT_EQ(dialog.address_list()->isEnabled(), c.gpib_address);
        EXPECT_EQ(dialog.board_list()->isEnabled(), c.gpib_bus);
        EXPECT_EQ(dialog.hs488_list()->isEnabled(), c.gpib_bus);
        EXPECT_EQ(dialog.ip_edit()->isEnabled(), c.address);
        EXPECT_EQ(dialog.port_edit()->isEnabled(), c.port);
        EXPECT_EQ(dialog.vendor_edit()->isEnabled(), c.usb);
        EXPECT_EQ(dialog.product_edit()->isEnabled(), c.usb);
        EXPECT_EQ(dialog.serial_edit()->isEnabled(), c.usb);
        EXPECT_EQ(dialog.adapter_edit()->isEnabled(), c.adapter);
        EXPECT_EQ(dialog.baud_list()->isEnabled(), c.adapter);
    }
}

TEST(InterfaceDialog, ProtocolButtonChosen) {
    Settings s = start_settings();
    HeadlessHost host;
    InterfaceDialog dialog(s, host, nullptr);
    // Start settings check button 73. Checking 74 unchecks it, and accept stores kProtocolTcp.
    EXPECT_TRUE(dialog.protocol_button(73)->isChecked());
    dialog.protocol_button(74)->setChecked(true);
    EXPECT_FALSE(dialog.protocol_button(73)->isChecked());
    dialog.accept();
    EXPECT_EQ(s.protocol, kProtocolTcp);
}

}  // namespace
}  // namespace quelix
