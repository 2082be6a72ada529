// The analyser answers several queries on one line, separated by ";". The
// splitter numbers those fields from 1; numbers inside them are read the way
// the analyser writes them, without regard to the program's locale.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quelix {

inline constexpr std::size_t kMaxReplyFields = 64;

// Views into the reply given to split_reply_fields; the reply must outlive it.
struct ReplyFields {
    std::array<std::string_view, kMaxReplyFields> fields{};
    std::size_t count = 0;
};

// Field 1 starts at the first character, field i + 1 after the i-th ";";
// the search for the first ";" starts at the second character. At most 64
// fields are recorded.
ReplyFields split_reply_fields(std::string_view reply);

// Field `number` (from 1); empty for any number outside the fields.
std::string_view reply_field(const ReplyFields& fields, std::size_t number);

// The message for a query the analyser answered with an empty line.
std::string empty_reply_text(std::string_view query);

// The leading integer of the text, as atoi reads it (blanks, a sign,
// digits); 0 when there is none, the nearest 32-bit value when too large.
int32_t reply_integer(std::string_view text);

// Whether the text starts with an integer as atoi reads it, or is empty or
// blank (which reads as 0); false for text such as "NaN".
bool reads_as_integer(std::string_view text);

// The leading decimal number of the text, as atof reads it; 0 when none.
double reply_decimal(std::string_view text);

}  // namespace quelix
