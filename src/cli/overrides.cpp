/*
 * Maps quelix-cli's setting options onto a Settings value. add_override_options declares the
 * options on the parser. After parsing, apply_overrides writes each option that was given into the
 * settings, using tables of names and numeric ranges, so only options the user gave change
 * anything. It stops at the first bad option and returns its message, leaving the overrides
 * applied before it in place. capture_type_name reads the same type table backwards for output
 * names.
 */
#include "cli/overrides.h"

#include "link/adapter_target.h"

#include <arpa/inet.h>

namespace quelix {
namespace {

struct Name {
    const char* name;
    uint16_t value;
};

// Names are compared without regard to case, and "colour" and "color" both choose the same scheme.
constexpr Name kProtocols[] = {{"gpib", kProtocolGpib}, {"tcp", kProtocolTcp}, {"udp", kProtocolUdp},
                               {"usb", kProtocolUsb},   {"vxi11", kProtocolVxi11}, {"adapter", kProtocolAdapter}};
constexpr Name kTypes[] = {{"bitmap", kCaptureBitmap},   {"plot", kCapturePlot},
                           {"page", kCapturePrinterGraphics}, {"tabular", kCaptureTabular},
                           {"s2p", kCaptureS2p},         {"log", kCaptureServiceLog}};
constexpr Name kSchemes[] = {{"bw", kSchemeBlackOnWhite}, {"colour", kSchemeColourOnWhite},
                             {"color", kSchemeColourOnWhite}, {"true", kSchemeTrueColour}};

// Fails for text that is not a whole number in `base`; both bounds are inclusive.
bool number_in(const QString& text, long long low, long long high, int base, long long& value) {
    bool ok = false;
    value = text.toLongLong(&ok, base);
    return ok && value >= low && value <= high;
}

}  // namespace

// The first table entry with this value gives its name; the result is an empty view for values no
// entry has.
std::string_view capture_type_name(uint16_t capture_type) {
    for (const Name& type : kTypes)
        if (type.value == capture_type) return type.name;
    return {};
}

// Entries without a value name are plain flags, read with isSet alone.
void add_override_options(QCommandLineParser& parser) {
    parser.addOptions({
        {"protocol", "Link: gpib, tcp, udp, usb, vxi11 or adapter (a \"++ command\" GPIB adapter).", "NAME"},
        {"adapter", "The GPIB adapter: HOST[:PORT] (port 1234 if none) or a serial DEVICE.", "TARGET"},
        {"adapter-baud", "Baud rate of a GPIB adapter on a serial device.", "N"},
        {"ip", "Analyser IPv4 address.", "ADDRESS"},
        {"port", "Analyser TCP port.", "N"},
        {"udp-port", "Analyser UDP port.", "N"},
        {"gpib-address", "GPIB primary address (0-30).", "N"},
        {"gpib-board", "GPIB board index (0-3).", "N"},
        {"usb-vendor", "USB vendor ID in hexadecimal.", "HEX"},
        {"usb-product", "USB product ID in hexadecimal.", "HEX"},
        {"usb-serial", "USB serial number.", "TEXT"},
        {"type", "Capture type: bitmap, plot, page, tabular, s2p or log.", "TYPE"},
        {"scheme", "Colour scheme: bw, colour or true.", "SCHEME"},
        {"ref-plane", "Apply the reference plane extension to S2P data."},
        {"jpeg-quality", "JPEG quality factor (0-100).", "N"},
        {"compress", "Compress bitmaps when saving."},
        {"save-settings", "Save the settings, overrides included."},
    });
}

std::string apply_overrides(const QCommandLineParser& parser, Settings& s) {
    struct NamedOption {
        const char* option;
        const Name* table;
        std::size_t size;
        // A member pointer lets one loop set a different Settings field for each option.
        uint16_t Settings::*field;
    };
    const NamedOption named[] = {
        {"protocol", kProtocols, std::size(kProtocols), &Settings::protocol},
        {"type", kTypes, std::size(kTypes), &Settings::capture_type},
        {"scheme", kSchemes, std::size(kSchemes), &Settings::colour_scheme},
    };
    for (const NamedOption& o : named) {
        if (!parser.isSet(o.option)) continue;
        const QString text = parser.value(o.option);
        bool found = false;
        for (std::size_t i = 0; i < o.size && !found; ++i)
            if (text.compare(QLatin1String(o.table[i].name), Qt::CaseInsensitive) == 0) {
                s.*o.field = o.table[i].value;
                found = true;
            }
        // The message repeats the text as given, for example unknown --type 'jpeg'.
        if (!found) return "unknown --" + std::string(o.option) + " '" + text.toStdString() + "'";
    }

    struct NumberOption {
        const char* option;
        long long low, high;
        int base;
        uint16_t Settings::*field16;
        // The 32-bit fields are reached through pointers into `s` itself, rather than through
        // member pointers of the 16-bit type.
        uint32_t* field32;
    };
    const NumberOption numbers[] = {
        {"port", 0, 65535, 10, &Settings::tcp_port, nullptr},
        {"udp-port", 0, 65535, 10, &Settings::udp_port, nullptr},
        {"gpib-address", 0, 30, 10, &Settings::gpib_address, nullptr},
        {"gpib-board", 0, 3, 10, &Settings::gpib_board, nullptr},
        {"jpeg-quality", 0, 100, 10, &Settings::jpeg_quality, nullptr},
        {"usb-vendor", 0, 0xFFFFFFFFLL, 16, nullptr, &s.usb_vendor_id},
        {"usb-product", 0, 0xFFFFFFFFLL, 16, nullptr, &s.usb_product_id},
        {"adapter-baud", 1, 4000000, 10, nullptr, &s.adapter.baud},
    };
    for (const NumberOption& o : numbers) {
        if (!parser.isSet(o.option)) continue;
        QString text = parser.value(o.option);
        // A leading "0x" is dropped, so "0x0957" and "0957" read the same.
        if (o.base == 16 && text.startsWith("0x", Qt::CaseInsensitive)) text = text.mid(2);
        long long value = 0;
        if (!number_in(text, o.low, o.high, o.base, value))
            return "bad --" + std::string(o.option) + " '" + parser.value(o.option).toStdString() + "'";
        // The value was already checked against the option's range, so the narrowing keeps it
        // whole.
        if (o.field16) s.*o.field16 = static_cast<uint16_t>(value);
        else *o.field32 = static_cast<uint32_t>(value);
    }

    if (parser.isSet("ip")) {
        const std::string ip = parser.value("ip").toStdString();
        in_addr parsed{};
        // The address must fit the settings' text field with room left over (the size check uses
        // >=) and must read as a dotted IPv4 address.
        if (ip.size() >= kIpAddressFieldSize || inet_pton(AF_INET, ip.c_str(), &parsed) != 1)
            return "bad --ip '" + ip + "'";
        set_field_text(s.ip_address, ip);
    }
    if (parser.isSet("adapter")) {
        const std::string target = parser.value("adapter").toStdString();
        // A target longer than the adapter file keeps, or one that parse_adapter_target refuses,
        // is rejected before it is stored.
        if (target.size() > kMaxAdapterTargetLength || !parse_adapter_target(target))
            return "bad --adapter '" + target + "'";
        s.adapter.target = target;
    }
    if (parser.isSet("usb-serial")) set_field_text(s.usb_serial, parser.value("usb-serial").toStdString());
    // These flags can only turn settings on; when a flag is left out, the loaded setting stands.
    if (parser.isSet("ref-plane")) s.ref_plane_extension = 1;
    if (parser.isSet("compress")) s.compress_bitmaps = 1;
    return {};
}

}  // namespace quelix
