/*
 * Turns an -o argument into output file names. parse splits the text once into pieces, runs of
 * literal text and fields, and rejects bad braces, unknown fields and fields in the extension.
 * expand then walks the pieces for each capture, filling the fields from its time, number,
 * identification and type. Instrument text passes through file_name_safe, so it cannot add a
 * folder or a hidden name.
 */
#include "cli/output_template.h"

#include "cli/overrides.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace quelix {

namespace {

bool safe_in_name(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '+' || c == '.';
}

// Formats the moment in the local time zone. Both formats used here give at most ten characters,
// well inside the buffer.
std::string local_time(std::chrono::system_clock::time_point time, const char* format) {
    const std::time_t t = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

}  // namespace

std::string file_name_safe(std::string_view text) {
    std::string name(text);
    for (char& c : name)
        if (!safe_in_name(c)) c = '_';
    // No "." or "..", and no hidden file.
    if (!name.empty() && name.front() == '.') name.front() = '_';
    return name;
}

// Example: "cap_{n}.png" gives the pieces text "cap_", number, text ".png". "a{{b" gives the
// single text "a{b", while text_ keeps the argument as given.
std::optional<OutputTemplate> OutputTemplate::parse(std::string_view text, std::string& error) {
    static constexpr std::pair<std::string_view, Field> kFields[] = {
        {"date", Field::kDate},   {"time", Field::kTime},         {"n", Field::kNumber}, {"model", Field::kModel},
        {"serial", Field::kSerial}, {"firmware", Field::kFirmware}, {"type", Field::kType},
    };
    OutputTemplate output;
    output.text_ = text;
    std::string literal;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A doubled brace is checked first, so "}}" is not taken for a lone "}".
        if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
            literal.push_back(c);
            ++i;
            continue;
        }
        if (c == '}') {
            error = "-o: \"}\" without \"{\" (write \"}}\" for a brace)";
            return std::nullopt;
        }
        if (c != '{') {
            literal.push_back(c);
            continue;
        }
        // The field name runs to the next "}", so "{a{b}" asks for the field "a{b" and is refused
        // as unknown.
        const std::size_t close = text.find('}', i + 1);
        if (close == std::string_view::npos) {
            error = "-o: \"{\" without \"}\" (write \"{{\" for a brace)";
            return std::nullopt;
        }
        const std::string_view name = text.substr(i + 1, close - i - 1);
        const auto* known = std::find_if(std::begin(kFields), std::end(kFields),
                                         [&](const auto& f) { return f.first == name; });
        if (known == std::end(kFields)) {
            error = "-o: unknown field {" + std::string(name) +
                    "} (the fields are {date} {time} {n} {model} {serial} {firmware} {type})";
            return std::nullopt;
        }
        // Pending literal text goes in before the field, which keeps the pieces in the argument's
        // order.
        if (!literal.empty()) output.pieces_.push_back({Field::kText, std::move(literal)});
        literal.clear();
        output.pieces_.push_back({known->second, {}});
        i = close;
    }
    if (!literal.empty()) output.pieces_.push_back({Field::kText, std::move(literal)});
    // The format is chosen before the capture, from a literal extension.
    const std::size_t slash = text.rfind('/');
    // Only a dot after the last slash starts the extension: "run.{n}" is refused, while
    // "out.d/{n}.png" is accepted.
    const std::size_t dot = text.rfind('.');
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash) &&
        text.substr(dot).find_first_of("{}") != std::string_view::npos) {
        error = "-o: the extension picks the file's format and cannot hold fields";
        return std::nullopt;
    }
    return output;
}

bool OutputTemplate::has_fields() const {
    return std::any_of(pieces_.begin(), pieces_.end(), [](const Piece& p) { return p.field != Field::kText; });
}

std::string OutputTemplate::expand(const OutputFields& fields) const {
    std::string name;
    for (const Piece& piece : pieces_) {
        switch (piece.field) {
        case Field::kText: name += piece.text; break;
        case Field::kDate: name += local_time(fields.time, "%Y-%m-%d"); break;
        case Field::kTime: name += local_time(fields.time, "%H%M%S"); break;
        case Field::kNumber: {
            char number[24];
            // The number takes at least four digits: 7 gives "0007", and 12345 gives "12345".
            std::snprintf(number, sizeof number, "%04lu", fields.number);
            name += number;
            break;
        }
        case Field::kModel: name += file_name_safe(fields.analyser.model); break;
        case Field::kSerial: name += file_name_safe(fields.analyser.serial); break;
        case Field::kFirmware: name += file_name_safe(fields.analyser.firmware); break;
        // A type without a --type name adds nothing to the name.
        case Field::kType: name += capture_type_name(fields.capture_type); break;
        }
    }
    return name;
}

}  // namespace quelix
