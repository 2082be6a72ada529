#include "app/dialog_values.h"

#include <cctype>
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
    const uint32_t v32 = static_cast<uint32_t>(negative ? (~value + 1) : value);
    return static_cast<int16_t>(static_cast<uint16_t>(v32));
}

}  // namespace

uint16_t jpeg_quality_from_text(std::string_view text) {
    const int16_t q = decimal_16(text.substr(0, 15));
    if (q < 0) return 0;
    return static_cast<uint16_t>(q > 100 ? 100 : q);
}

std::string ip_address_from_text(std::string_view text) {
    text = text.substr(0, 31);
    int parts[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && !text.empty(); ++i) {
        const std::size_t dot = text.find('.');
        parts[i] = decimal_16(text.substr(0, dot));
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    char out[64];
    std::snprintf(out, sizeof out, "%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
    return out;
}

uint16_t port_from_text(std::string_view text) {
    return static_cast<uint16_t>(decimal_16(text));
}

bool hex_id_from_text(std::string_view text, uint32_t& value) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        i += 2;
    if (i >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    uint32_t v = 0;
    for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        v = v * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
    }
    value = v;
    return true;
}

std::string hex_id_text(uint32_t value) {
    char out[16];
    std::snprintf(out, sizeof out, "%04X", value);
    return out;
}

}  // namespace quelix
