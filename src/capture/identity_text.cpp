/*
 * Turns the stored identity reply into three display strings. The reply is cut at its first NUL
 * and split on commas, and each chosen field then goes through printable(): surrounding blanks are
 * trimmed, the field is cut to kIdentityFieldLength, and every byte outside printable ASCII
 * becomes "?".
 */
#include "capture/identity_text.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace quelix {

namespace {

std::string printable(std::string_view field) {
    // A reply line may keep the carriage return of its CR LF.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!field.empty() && blank(field.front())) field.remove_prefix(1);
    while (!field.empty() && blank(field.back())) field.remove_suffix(1);
    std::string text(field.substr(0, kIdentityFieldLength));
    for (char& c : text) {
        // This catches bytes of 0x80 and above whether char is signed (they compare below 0x20) or
        // unsigned (they compare above 0x7E).
        if (c < 0x20 || c > 0x7E) c = '?';
    }
    return text;
}

}  // namespace

IdentityText identity_text(const AnalyserIdentity& identity) {
    const auto& reply = identity.identity_reply;
    // When the array holds no NUL, find returns end and the whole array is taken.
    const std::string_view text(reply.data(), static_cast<std::size_t>(std::find(reply.begin(), reply.end(), '\0') -
                                                                         reply.begin()));
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        // At the last field comma is npos, so substr takes the rest. For "M,S,F" this gives "M",
        // "S" and "F"; for "M,F" the serial stays empty and the firmware is "F".
        fields.push_back(text.substr(start, comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    IdentityText result;
    // Even empty text yields one empty field, so returning here is what keeps all three strings
    // empty.
    if (text.empty()) return result;
    result.model = printable(fields.front());
    if (fields.size() >= 3) result.serial = printable(fields[1]);
    if (fields.size() >= 2) result.firmware = printable(fields.back());
    return result;
}

}  // namespace quelix
