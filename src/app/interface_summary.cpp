/*
 * Formats the chosen link as a short phrase for the status bar, and prefixes it for the status
 * shown before any connection.
 */
#include "app/interface_summary.h"

#include <cstdio>

namespace quelix {

std::string interface_summary(const Settings& settings) {
    const std::string ip = field_text(settings.ip_address);
    char text[96];
    // Any protocol without a case, GPIB and the GPIB adapter included, is described by board and
    // address. For example, board 0 and address 6 give GPIB0 address 06.
    switch (settings.protocol) {
    case kProtocolTcp: std::snprintf(text, sizeof text, "TCP %s:%u", ip.c_str(), settings.tcp_port); break;
    case kProtocolUdp: std::snprintf(text, sizeof text, "UDP %s:%u", ip.c_str(), settings.udp_port); break;
    case kProtocolVxi11: std::snprintf(text, sizeof text, "VXI-11 %s", ip.c_str()); break;
    case kProtocolUsb:
        std::snprintf(text, sizeof text, "USB %04X:%04X", settings.usb_vendor_id, settings.usb_product_id);
        break;
    default:
        std::snprintf(text, sizeof text, "GPIB%u address %02u", settings.gpib_board, settings.gpib_address);
        break;
    }
    return text;
}

std::string not_connected_status(const Settings& settings) {
    return "Not connected \u2014 Interface: " + interface_summary(settings);
}

}  // namespace quelix
