// Output file names with fields, for captures that run unattended:
// {date} (YYYY-MM-DD) and {time} (HHMMSS) of the capture's start,
// {n} (the capture's number, at least four digits), {model}, {serial} and
// {firmware} from the analyser's identification (empty when it said
// nothing), {type} (bitmap, plot, page, tabular, s2p or log). "{{" and "}}"
// stand for braces. What the analyser says never leaves the file's folder:
// in its fields every character but letters, digits, "-", "_", "+" and "."
// becomes "_", as does a leading ".".
#pragma once

#include "capture/identity_text.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelix {

struct OutputFields {
    std::chrono::system_clock::time_point time;
    unsigned long number = 1;
    IdentityText analyser;
    uint16_t capture_type = 0;
};

class OutputTemplate {
public:
    // Nothing, with `error` saying why, for an unknown field, a brace
    // without its partner, or fields in the extension (it picks the format
    // before the capture).
    static std::optional<OutputTemplate> parse(std::string_view text, std::string& error);

    bool has_fields() const;
    // The template's text; its extension picks the format.
    const std::string& text() const { return text_; }
    std::string expand(const OutputFields& fields) const;

private:
    enum class Field { kText, kDate, kTime, kNumber, kModel, kSerial, kFirmware, kType };
    struct Piece {
        Field field;
        std::string text;  // kText only
    };

    std::string text_;
    std::vector<Piece> pieces_;
};

// An instrument's text as part of a file name (see above).
std::string file_name_safe(std::string_view text);

}  // namespace quelix
