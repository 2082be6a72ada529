// "  Interface Protocol and Addresses": protocol, GPIB address/board/HS488,
// Ethernet address and port, USB vendor/product/serial, the GPIB adapter's
// host and port or serial device and its baud rate.
#pragma once

#include "core/settings.h"

#include <QDialog>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLineEdit;

namespace quelix {

class InterfaceDialog : public QDialog {
    Q_OBJECT
public:
    InterfaceDialog(Settings& settings, QWidget* parent);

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
    Settings& settings_;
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
