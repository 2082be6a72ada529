/*
 * Composes the VISA resource string for the configured instrument and parses resource strings back
 * into a VisaResource. Composing formats either a USB or a TCPIP string into a fixed stack buffer.
 * Parsing splits the text on "::", requires a trailing INSTR, no empty fields and a known
 * interface keyword with an optional board number, then fills either the host and device or the
 * vendor, product and serial. The two directions share no state.
 */
#include "link/visa_resource.h"

#include "core/settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <vector>

namespace quelix {

std::string visa_resource_string(const Settings& settings) {
    // snprintf writes at most kVisaResourceBufferSize - 1 characters plus the terminator, so a
    // long serial or address comes back cut short rather than overrunning the buffer.
    char buffer[kVisaResourceBufferSize];
    if (settings.protocol == kProtocolUsb) {
        // %.4X pads each ID to at least four uppercase hex digits, so vendor 0x957 is written as
        // "0x0957".
        std::snprintf(buffer, sizeof buffer, "USB0::0x%.4X::0x%.4X::%s::INSTR", settings.usb_vendor_id,
                      settings.usb_product_id, field_text(settings.usb_serial).c_str());
    } else {
        std::snprintf(buffer, sizeof buffer, "TCPIP::%s::INSTR", field_text(settings.ip_address).c_str());
    }
    return buffer;
}

namespace {

// Each "::" ends one field and the remainder is always pushed last, so text without "::" gives one
// field and "a::::b" gives "a", "" and "b".
std::vector<std::string_view> split_fields(std::string_view text) {
    std::vector<std::string_view> fields;
    while (true) {
        const std::size_t cut = text.find("::");
        fields.push_back(text.substr(0, cut));
        if (cut == std::string_view::npos) return fields;
        text.remove_prefix(cut + 2);
    }
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// "KEYWORD" followed by an optional decimal board number.
bool interface_keyword(std::string_view field, std::string_view keyword) {
    // The keyword match ignores case and the rest must be digits, possibly none: "usb0" and
    // "TCPIP" match, "USBX" does not.
    if (field.size() < keyword.size() || !equals_ignoring_case(field.substr(0, keyword.size()), keyword)) {
        return false;
    }
    const std::string_view board = field.substr(keyword.size());
    return std::all_of(board.begin(), board.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::optional<uint32_t> parse_number(std::string_view text) {
    int base = 10;
    // The size check keeps a bare "0x" from being stripped to nothing; it is then parsed in base
    // 10 and rejected because the 'x' is left over.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Empty text, out-of-range values and trailing characters all fail: "0x0957" gives 2391,
    // "4660" gives 4660, "12ab" gives nullopt.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<VisaResource> parse_visa_resource(std::string_view text) {
    const std::vector<std::string_view> f = split_fields(text);
    if (f.size() < 3 || !equals_ignoring_case(f.back(), "INSTR")) return std::nullopt;
    // An empty field anywhere, as in "TCPIP::::INSTR", makes the whole string invalid.
    if (std::any_of(f.begin(), f.end(), [](std::string_view s) { return s.empty(); })) return std::nullopt;
    VisaResource r;
    // Three fields mean host only, so the device falls back to inst0; with four fields the third
    // names the device.
    if (interface_keyword(f[0], "TCPIP") && (f.size() == 3 || f.size() == 4)) {
        r.kind = VisaResource::Kind::kTcpip;
        r.host = f[1];
        r.device = f.size() == 4 ? std::string(f[2]) : std::string(kVxi11DefaultDevice);
        return r;
    }
    // With six fields, the fifth (interface number) is neither checked nor stored; the serial is
    // always the fourth field.
    if (interface_keyword(f[0], "USB") && (f.size() == 5 || f.size() == 6)) {
        const auto vendor = parse_number(f[1]);
        const auto product = parse_number(f[2]);
        if (!vendor || !product) return std::nullopt;
        r.kind = VisaResource::Kind::kUsb;
        r.vendor_id = *vendor;
        r.product_id = *product;
        r.serial = f[3];
        return r;
    }
    return std::nullopt;
}

}  // namespace quelix
