// "  Interface Protocol and Addresses": protocol, GPIB address/board/HS488,
// Ethernet address and port, USB vendor/product/serial, the GPIB adapter's
// host and port or serial device and its baud rate. Only the fields of the
// chosen link can be edited; OK names a field that holds no valid value and
// keeps the dialog open.
#pragma once

#include "core/settings.h"

#include <QDialog>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLineEdit;

namespace quelix {

class Host;

inline constexpr const char* kTextBadIpAddress =
    "Ethernet Address must be four numbers from 0 to 255 separated by dots, like 192.168.1.10";
inline constexpr const char* kTextBadPort = "Ethernet Port must be a number from 1 to 65535";
inline constexpr const char* kTextBadVendor = "USB Vendor must be a hexadecimal ID from 0000 to FFFF";
inline constexpr const char* kTextBadProduct = "USB Product must be a hexadecimal ID from 0000 to FFFF";
inline constexpr const char* kTextBadAdapter =
    "GPIB Adapter must be a host with an optional port from 1 to 65535, like 192.168.1.20:1234, or a serial "
    "device, like /dev/ttyUSB0";

class InterfaceDialog : public QDialog {
    Q_OBJECT
public:
    // Refused fields are reported through `host`.
    InterfaceDialog(Settings& settings, Host& host, QWidget* parent);

    QAbstractButton* protocol_button(int number) const;
    QComboBox* address_list() const { return address_; }
    QComboBox* board_list() const { return board_; }
    QComboBox* hs488_list() const { return hs488_; }
    QLineEdit* ip_edit() const { return ip_; }
    QLineEdit* port_edit() const { return port_; }
    QLineEdit* vendor_edit() const { return vendor_; }
    QLineEdit* product_edit() const { return product_; }
    QLineEdit* serial_edit() const { return serial_; }
    QLineEdit* adapter_edit() const { return adapter_; }
    QComboBox* baud_list() const { return baud_; }

    void accept() override;

private:
    int chosen_protocol() const;
    void enable_fields_of(int protocol);
    // Stores the edit boxes; stores nothing and returns false after naming
    // the first that the link `protocol` uses and that holds no valid value.
    bool take_edit_boxes(int protocol);

    Settings& settings_;
    Host& host_;
    QButtonGroup* protocols_;
    QComboBox* address_;
    QComboBox* board_;
    QComboBox* hs488_;
    QLineEdit* ip_;
    QLineEdit* port_;
    QLineEdit* vendor_;
    QLineEdit* product_;
    QLineEdit* serial_;
    QLineEdit* adapter_;
    QComboBox* baud_;
};

}  // namespace quelix
