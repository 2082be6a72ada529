/*
 * Builds the Interface dialog from Settings and writes it back on OK. The protocol radio buttons
 * decide, through fields_of, which lists and edit boxes are enabled, and checking another button
 * enables the fields of the new choice. On accept, take_edit_boxes parses every edit box and
 * refuses at the first field the chosen link uses that does not parse, before anything is stored.
 * Only after that are the protocol, the list indices, the serial and the baud rate written.
 * Settings are edited in place, so a cancelled dialog leaves them untouched.
 */
#include "app/interface_dialog.h"

#include "app/dialog_values.h"
#include "app/screen_fit.h"
#include "core/host.h"
#include "link/adapter_target.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quelix {
namespace {

// The button ids are the protocol numbers, in the order the buttons appear, and kProtocolTexts
// pairs with them by index.
constexpr int kProtocolButtons[] = {kProtocolGpib, kProtocolUsb, kProtocolVxi11, kProtocolTcp, kProtocolAdapter};
constexpr const char* kProtocolTexts[] = {"GPIB", "USB", "VXI-11", "TCP/IP", "GPIB adapter"};
constexpr uint32_t kBaudRates[] = {9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
// These are list sizes: GPIB addresses 0 to 30, boards GPIB0 to GPIB3, and HS488 lengths 1 to 15
// after an OFF entry.
constexpr int kAddresses = 31, kBoards = 4, kHs488Lengths = 15;
constexpr int kIpAddressMax = 31;
constexpr int kSerialMax = 16;

// The fields a link reads. UDP, which has no button, uses the address (and a
// port this dialog does not show). The GPIB adapter addresses the analyser
// on its bus, but has no board or HS488 of ours.
struct LinkFields {
    bool gpib_address = false, gpib_bus = false, address = false, port = false, usb = false, adapter = false;
};

// A protocol without its own case, such as VXI-11 or UDP, uses only the address field.
LinkFields fields_of(int protocol) {
    switch (protocol) {
    case kProtocolGpib: return {.gpib_address = true, .gpib_bus = true};
    case kProtocolTcp: return {.address = true, .port = true};
    case kProtocolUsb: return {.usb = true};
    case kProtocolAdapter: return {.gpib_address = true, .adapter = true};
    default: return {.address = true};
    }
}

QComboBox* list_of(QWidget* parent, const QStringList& entries, int selected) {
    auto* list = new QComboBox(parent);
    list->addItems(entries);
    // An index out of range leaves the list without a selection.
    list->setCurrentIndex(selected < list->count() ? selected : -1);
    return list;
}

}  // namespace

InterfaceDialog::InterfaceDialog(Settings& settings, Host& host, QWidget* parent)
    : QDialog(parent), settings_(settings), host_(host) {
    setWindowTitle(QStringLiteral("  Interface Protocol and Addresses"));
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);

    auto* protocol_box = new QGroupBox(QStringLiteral("Protocol"), body);
    auto* protocol_row = new QHBoxLayout(protocol_box);
    protocols_ = new QButtonGroup(this);
    protocols_->setExclusive(false);
    for (std::size_t i = 0; i < std::size(kProtocolButtons); ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(kProtocolTexts[i]), protocol_box);
        radio->setAutoExclusive(false);
        protocols_->addButton(radio, kProtocolButtons[i]);
        protocol_row->addWidget(radio);
        radio->setChecked(kProtocolButtons[i] == settings_.protocol);
    }
    // Exclusive once set, so a stored UDP (no button) opens with none checked.
    protocols_->setExclusive(true);
    layout->addWidget(protocol_box);

    QStringList addresses, boards, lengths{QStringLiteral("OFF")};
    // %2.2d pads to two digits, so index 6 shows as 06 and the list index equals the GPIB address.
    for (int i = 0; i < kAddresses; ++i) addresses << QString::asprintf("%2.2d", i);
    for (int i = 0; i < kBoards; ++i) boards << QString::asprintf("GPIB%d", i);
    // OFF sits at index 0, so the index kept in hs488_metres equals the length in metres, and 0
    // means off.
    for (int i = 1; i <= kHs488Lengths; ++i) lengths << QString::number(i);

    auto* gpib_box = new QGroupBox(QStringLiteral("GPIB Related"), body);
    auto* gpib = new QFormLayout(gpib_box);
    address_ = list_of(gpib_box, addresses, settings_.gpib_address);
    board_ = list_of(gpib_box, boards, settings_.gpib_board);
    hs488_ = list_of(gpib_box, lengths, settings_.hs488_metres);
    gpib->addRow(QStringLiteral("Address"), address_);
    gpib->addRow(QStringLiteral("Board"), board_);
    gpib->addRow(QStringLiteral("HS488"), hs488_);
    layout->addWidget(gpib_box);

    auto* net_box = new QGroupBox(QStringLiteral("Ethernet Related"), body);
    auto* net = new QFormLayout(net_box);
    ip_ = new QLineEdit(QString::fromLatin1(field_text(settings_.ip_address)), net_box);
    ip_->setMaxLength(kIpAddressMax);
    port_ = new QLineEdit(QString::number(settings_.tcp_port), net_box);
    net->addRow(QStringLiteral("Address"), ip_);
    net->addRow(QStringLiteral("Port"), port_);
    layout->addWidget(net_box);

    auto* usb_box = new QGroupBox(QStringLiteral("USB Related"), body);
    auto* usb = new QFormLayout(usb_box);
    vendor_ = new QLineEdit(QString::fromStdString(hex_id_text(settings_.usb_vendor_id)), usb_box);
    product_ = new QLineEdit(QString::fromStdString(hex_id_text(settings_.usb_product_id)), usb_box);
    serial_ = new QLineEdit(QString::fromLatin1(field_text(settings_.usb_serial)), usb_box);
    serial_->setMaxLength(kSerialMax);
    usb->addRow(QStringLiteral("Vendor (in HEX)"), vendor_);
    usb->addRow(QStringLiteral("Product (in HEX)"), product_);
    usb->addRow(QStringLiteral("Serial"), serial_);
    layout->addWidget(usb_box);

    auto* adapter_box = new QGroupBox(QStringLiteral("GPIB Adapter Related"), body);
    auto* adapter = new QFormLayout(adapter_box);
    adapter_ = new QLineEdit(QString::fromStdString(settings_.adapter.target), adapter_box);
    adapter_->setMaxLength(static_cast<int>(kMaxAdapterTargetLength));
    adapter_->setPlaceholderText(QStringLiteral("host:1234 or /dev/ttyUSB0"));
    baud_ = new QComboBox(adapter_box);
    // Each entry carries its rate as item data, which accept reads back instead of parsing the
    // text.
    for (const uint32_t rate : kBaudRates) baud_->addItem(QString::number(rate), rate);
    // A rate from elsewhere stays selectable.
    if (baud_->findData(settings_.adapter.baud) < 0) {
        baud_->addItem(QString::number(settings_.adapter.baud), settings_.adapter.baud);
    }
    // After the add above, findData always finds the stored rate, so the list never starts without
    // a selection.
    baud_->setCurrentIndex(baud_->findData(settings_.adapter.baud));
    adapter->addRow(QStringLiteral("Host:Port or Device"), adapter_);
    adapter->addRow(QStringLiteral("Baud Rate"), baud_);
    layout->addWidget(adapter_box);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(new DialogBody(body, this));
    outer->addWidget(buttons);

    // The fields are set once here for the starting protocol, because the buttons were checked
    // before the signal below was connected.
    enable_fields_of(chosen_protocol());
    connect(protocols_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        // Only a toggle to checked acts, so the matching unchecked toggle of the previous button
        // is ignored.
        if (checked) enable_fields_of(chosen_protocol());
    });
    // When no button is checked, as for a stored UDP, focus is left where Qt puts it.
    if (QAbstractButton* checked = protocols_->checkedButton()) checked->setFocus();
}

QAbstractButton* InterfaceDialog::protocol_button(int number) const { return protocols_->button(number); }

// The first checked of GPIB, TCP/IP, USB, VXI-11 and the GPIB adapter; none
// keeps the stored one.
int InterfaceDialog::chosen_protocol() const {
    for (int number : {kProtocolGpib, kProtocolTcp, kProtocolUsb, kProtocolVxi11, kProtocolAdapter})
        if (protocols_->button(number)->isChecked()) return number;
    return settings_.protocol;
}

void InterfaceDialog::enable_fields_of(int protocol) {
    const LinkFields use = fields_of(protocol);
    address_->setEnabled(use.gpib_address);
    // Board and HS488 follow gpib_bus while the address follows gpib_address, so the GPIB adapter
    // enables the address alone.
    for (QComboBox* list : {board_, hs488_}) list->setEnabled(use.gpib_bus);
    ip_->setEnabled(use.address);
    port_->setEnabled(use.port);
    for (QLineEdit* edit : {vendor_, product_, serial_}) edit->setEnabled(use.usb);
    adapter_->setEnabled(use.adapter);
    baud_->setEnabled(use.adapter);
}

// A field the link does not use may stay as it is; a valid value in it is
// still taken.
bool InterfaceDialog::take_edit_boxes(int protocol) {
    const LinkFields use = fields_of(protocol);
    const std::optional<std::string> ip = ipv4_address_from_text(ip_->text().toStdString());
    const std::optional<uint16_t> port = tcp_port_from_text(port_->text().toStdString());
    const std::optional<uint32_t> vendor = usb_id_from_text(vendor_->text().toStdString());
    const std::optional<uint32_t> product = usb_id_from_text(product_->text().toStdString());
    // The adapter target is trimmed before it is parsed and before it is stored.
    const std::string target = adapter_->text().trimmed().toStdString();
    const bool target_ok = parse_adapter_target(target).has_value();
    const struct {
        bool bad;
        QLineEdit* edit;
        const char* message;
    } checks[] = {
        {use.address && !ip, ip_, kTextBadIpAddress},
        {use.port && !port, port_, kTextBadPort},
        {use.usb && !vendor, vendor_, kTextBadVendor},
        {use.usb && !product, product_, kTextBadProduct},
        {use.adapter && !target_ok, adapter_, kTextBadAdapter},
    };
    for (const auto& check : checks) {
        if (!check.bad) continue;
        // Focus and a full selection go to the rejected box, so the user can retype it at once.
        report_failure(host_, check.message);
        check.edit->setFocus();
        check.edit->selectAll();
        return false;
    }
    // Nothing is stored until every check has passed, so a refused OK leaves the settings as they
    // were.
    if (ip) set_field_text(settings_.ip_address, *ip);
    if (port) settings_.tcp_port = *port;
    if (vendor) settings_.usb_vendor_id = *vendor;
    if (product) settings_.usb_product_id = *product;
    if (target_ok) settings_.adapter.target = target;
    return true;
}

void InterfaceDialog::accept() {
    const int protocol = chosen_protocol();
    // A refused field keeps the dialog open, and nothing at all is stored, the protocol included.
    if (!take_edit_boxes(protocol)) return;
    settings_.protocol = static_cast<uint16_t>(protocol);
    // No selection stores -1, as the list reports it.
    settings_.gpib_address = static_cast<uint16_t>(address_->currentIndex());
    settings_.gpib_board = static_cast<uint16_t>(board_->currentIndex());
    settings_.hs488_metres = static_cast<uint16_t>(hs488_->currentIndex());
    // The serial is stored without validation, through Latin-1, whatever the protocol.
    set_field_text(settings_.usb_serial, serial_->text().toLatin1().toStdString());
    // The rate is read from item data, so a rate added in the constructor for a value outside the
    // list is stored back unchanged.
    settings_.adapter.baud = baud_->currentData().toUInt();
    // The base accept closes the dialog as Accepted, and it runs only after everything is stored.
    QDialog::accept();
}

}  // namespace quelix
