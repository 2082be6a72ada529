/*
 * Splits a ";"-separated reply into views numbered from 1 and reads the numbers in those fields as
 * atoi and atof would. It uses from_chars, so the program's locale has no effect. number_start
 * supplies the blank skipping and the single sign that from_chars does not accept itself. It is
 * shared by reads_as_integer, reply_integer and reply_decimal.
 */
#include "capture/reply_fields.h"

#include <charconv>
#include <limits>

namespace quelix {

ReplyFields split_reply_fields(std::string_view reply) {
    ReplyFields out;
    std::size_t start = 0;
    // Because the search starts at 1, a leading ";" stays inside field 1: ";A;B" gives ";A" and
    // "B". An empty reply gives one empty field.
    std::size_t search_from = 1;
    // Once 64 fields are filled the loop stops, and any text after the 64th field's ";" is
    // dropped.
    while (out.count < kMaxReplyFields) {
        const std::size_t semicolon = search_from < reply.size() ? reply.find(';', search_from) : std::string_view::npos;
        if (semicolon == std::string_view::npos) {
            out.fields[out.count++] = reply.substr(start);
            break;
        }
        out.fields[out.count++] = reply.substr(start, semicolon - start);
        start = semicolon + 1;
        search_from = start;
    }
    return out;
}

std::string_view reply_field(const ReplyFields& fields, std::size_t number) {
    // Number 0 or any number past count gives an empty view, which the number readers take as 0.
    if (number < 1 || number > fields.count) return {};
    return fields.fields[number - 1];
}

namespace {

// What atoi and atof skip before the number, and the plus sign they accept
// (from_chars takes neither).
std::string_view number_start(std::string_view text, bool& negative) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return text.substr(i);
}

}  // namespace

std::string empty_reply_text(std::string_view query) {
    return "The VNA sent an empty reply to \"" + std::string(query) + "\"";
}

bool reads_as_integer(std::string_view text) {
    bool negative = false;
    const std::string_view digits = number_start(text, negative);
    const bool blank = text.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos;
    // A lone sign has no digits after it, so it is false; "NaN" is false too. An empty or
    // all-blank text counts as true.
    return blank || (!digits.empty() && digits[0] >= '0' && digits[0] <= '9');
}

int32_t reply_integer(std::string_view text) {
    bool negative = false;
    const std::string_view digits = number_start(text, negative);
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    (void)end;
    // A second sign such as "--5" fails here and gives 0, as in atoi.
    if (ec == std::errc::invalid_argument) return 0;
    constexpr uint64_t kMaxMagnitude = uint64_t{std::numeric_limits<int32_t>::max()} + 1;
    if (ec == std::errc::result_out_of_range || value >= kMaxMagnitude) {
        return negative ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    }
    const auto magnitude = static_cast<int32_t>(value);
    return negative ? -magnitude : magnitude;
}

double reply_decimal(std::string_view text) {
    bool negative = false;
    const std::string_view digits = number_start(text, negative);
    // A second sign is not a number for atof either.
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) return 0.0;
    double value = 0.0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc::invalid_argument) return 0.0;
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone where atof gives the overflow or
        // underflow result: underflow has a negative exponent, or no
        // exponent and nothing but zeros before the point.
        const std::string_view number(digits.data(), static_cast<std::size_t>(end - digits.data()));
        // On out of range, `end` still points past the parsed text. "1e-400" is judged an
        // underflow and gives 0; "1e400" gives infinity.
        const std::size_t exponent = number.find_first_of("eE");
        const bool underflow = exponent != std::string_view::npos
                                   ? exponent + 1 < number.size() && number[exponent + 1] == '-'
                                   : number.substr(0, number.find('.')).find_first_not_of('0') == std::string_view::npos;
        value = underflow ? 0.0 : std::numeric_limits<double>::infinity();
    }
    // The sign is applied last, so "-1e400" gives negative infinity.
    return negative ? -value : value;
}

}  // namespace quelix
