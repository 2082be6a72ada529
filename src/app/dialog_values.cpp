/*
 * Turns dialog text into stored values. The JPEG quality follows a lenient C-style conversion. The
 * Interface fields accept only whole, in-range numbers and give nothing otherwise, using trimmed
 * to drop outer blanks and whole_number to check every character before converting.
 */
#include "app/dialog_values.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace quelix {
namespace {

// Like the C library's decimal conversion: optional blanks and sign, then
// digits; wraps into 16 bits as a signed value would be stored.
int16_t decimal_16(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    uint64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = (value * 10 + static_cast<uint64_t>(text[i] - '0')) & 0xFFFFFFFFu;
    // Negation is two's complement on those bits: "-5" becomes 0xFFFFFFFB, whose low 16 bits read
    // back as -5.
    const uint32_t v32 = static_cast<uint32_t>(negative ? (~value + 1) : value);
    return static_cast<int16_t>(static_cast<uint16_t>(v32));
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// All of `text` as a number in `base` no larger than `maximum`, digits only.
std::optional<uint32_t> whole_number(std::string_view text, int base, uint32_t maximum) {
    if (text.empty()) return std::nullopt;
    // Signs, blanks and prefixes are refused here before from_chars runs; from_chars then rejects
    // values too large for 32 bits.
    for (char c : text)
        if (base == 10 ? !std::isdigit(static_cast<unsigned char>(c)) : !std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || value > maximum) return std::nullopt;
    return value;
}

}  // namespace

uint16_t jpeg_quality_from_text(std::string_view text) {
    // Wrapping matters here: "40000" keeps 0x9C40, a negative 16-bit value, and gives 0, while
    // "70000" keeps 0x1170 (4464) and gives 100.
    const int16_t q = decimal_16(text.substr(0, 15));
    if (q < 0) return 0;
    return static_cast<uint16_t>(q > 100 ? 100 : q);
}

std::optional<std::string> ipv4_address_from_text(std::string_view text) {
    text = trimmed(text);
    uint32_t parts[4] = {};
    for (int i = 0; i < 4; ++i) {
        // The first three parts end at a dot and the fourth must take the rest, so "1.2.3.4.5"
        // fails on "4.5".
        const std::size_t dot = i < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos) return std::nullopt;
        const std::optional<uint32_t> part = whole_number(text.substr(0, dot), 10, 255);
        if (!part) return std::nullopt;
        parts[i] = *part;
        text.remove_prefix(i < 3 ? dot + 1 : dot);
    }
    char out[16];
    std::snprintf(out, sizeof out, "%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
    return out;
}

std::optional<uint16_t> tcp_port_from_text(std::string_view text) {
    const std::optional<uint32_t> port = whole_number(trimmed(text), 10, 65535);
    if (!port || *port == 0) return std::nullopt;
    return static_cast<uint16_t>(*port);
}

std::optional<uint32_t> usb_id_from_text(std::string_view text) {
    text = trimmed(text);
    // A bare "0x" keeps its prefix and then fails the digit check.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (text.size() > 4) return std::nullopt;
    return whole_number(text, 16, 0xFFFF);
}

std::string hex_id_text(uint32_t value) {
    char out[16];
    std::snprintf(out, sizeof out, "%04X", value);
    return out;
}

}  // namespace quelix
