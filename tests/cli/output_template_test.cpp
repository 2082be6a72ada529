// Output name templates: the fields, the braces, the errors, and what is
// left of an analyser's text in a file name.
#include "cli/output_template.h"
#include "core/settings.h"

#include <gtest/gtest.h>

#include <ctime>

namespace quelix {
namespace {

// 2021-03-04 05:06:07 local time.
std::chrono::system_clock::time_point local_time() {
    // tm_year counts from 1900 and tm_mon from zero. A tm_isdst of -1 lets mktime decide whether
    // daylight saving applies, so the expected date and time strings hold in any time zone.
    std::tm when{};
    when.tm_year = 2021 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 4;
    when.tm_hour = 5;
    when.tm_min = 6;
    when.tm_sec = 7;
    when.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&when));
}

// Parses and expands in one step. A parse failure is recorded as a test failure with its error
// text, and it yields an empty string, so the caller's comparison fails too.
std::string expand(const std::string& text, const OutputFields& fields) {
    std::string error;
    const std::optional<OutputTemplate> parsed = OutputTemplate::parse(text, error);
    EXPECT_TRUE(parsed) << text << ": " << error;
    return parsed ? parsed->expand(fields) : std::string();
}

TEST(OutputTemplate, FieldsAndBracesExpand) {
    // In order: the capture time, the capture number, the analyser's model, serial and firmware,
    // and the capture type.
    const OutputFields fields{local_time(), 7, {"5862A", "348320", "V2.13"}, kCapturePrinterGraphics};
    const std::pair<const char*, const char*> cases[] = {
        {"shot.png", "shot.png"},
        {"{date}_{time}.png", "2021-03-04_050607.png"},
        {"{model}-{serial}-{firmware}.pgr", "5862A-348320-V2.13.pgr"},
        {"run/{type}_{n}.png", "run/page_0007.png"},
        {"{{literal}}_{{{n}}}.png", "{literal}_{0007}.png"},
    };
    // {n} is padded to four digits, so 7 gives 0007. Doubled braces stand for one literal brace,
    // so "{{{n}}}" reads as a brace, then the field, then a brace.
    for (const auto& [text, name] : cases) EXPECT_EQ(expand(text, fields), name) << text;

    OutputFields many = fields;
    many.number = 123456;
    // A number wider than four digits is written whole, never cut.
    EXPECT_EQ(expand("{n}.hgl", many), "123456.hgl");
    // Fields the analyser did not give are empty.
    EXPECT_EQ(expand("a{serial}b.hgl", OutputFields{local_time(), 1, {"X", "", ""}, kCapturePlot}), "ab.hgl");
}

TEST(OutputTemplate, UnknownFieldsLoneBracesAndFieldsInTheExtensionAreRefused) {
    // Every unknown-field message ends with this list of the known fields.
    const std::string fields = " (the fields are {date} {time} {n} {model} {serial} {firmware} {type})";
    const std::pair<std::string, std::string> cases[] = {
        {"{oops}.png", "-o: unknown field {oops}" + fields},
        {"{}.png", "-o: unknown field {}" + fields},
        {"open{.png", "-o: \"{\" without \"}\" (write \"{{\" for a brace)"},
        {"close}.png", "-o: \"}\" without \"{\" (write \"}}\" for a brace)"},
        {"shot.{type}", "-o: the extension picks the file's format and cannot hold fields"},
        {"shot.p{{ng", "-o: the extension picks the file's format and cannot hold fields"},
    };
    // Each refused template gives no template at all and this exact message.
    for (const auto& [text, message] : cases) {
        std::string error;
        EXPECT_FALSE(OutputTemplate::parse(text, error)) << text;
        EXPECT_EQ(error, message) << text;
    }
    std::string error;
    // Escaped braces alone do not count as fields. A dot in a folder name does not start the
    // extension, so "dir.d/{n}" is accepted.
    EXPECT_FALSE(OutputTemplate::parse("plain.png", error)->has_fields());
    EXPECT_FALSE(OutputTemplate::parse("{{plain}}.png", error)->has_fields());
    EXPECT_TRUE(OutputTemplate::parse("dir.d/{n}", error)->has_fields());
}

TEST(OutputTemplate, AnAnalysersTextNeverLeavesTheFolderOrHidesAFile) {
    const std::pair<std::string, std::string> cases[] = {
        {"KX8406B", "KX8406B"},
        {"V3.1.4", "V3.1.4"},
        {"..", "_."},
        {".", "_"},
        {"../../etc/passwd", "_._.._etc_passwd"},
        {"/abs", "_abs"},
        {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
        {".hidden", "_hidden"},
        {"s/n 12 34", "s_n_12_34"},
        {std::string("\x01\x1f\x7f\xff\n", 5), "_____"},
        {"A-1_b+2", "A-1_b+2"},
        {"", ""},
    };
    // Slashes, characters reserved on some file systems, spaces and control bytes each become one
    // underscore. A leading dot also becomes an underscore, while later dots stay:
    // "../../etc/passwd" gives "_._.._etc_passwd", and the empty string stays empty.
    for (const auto& [text, name] : cases) EXPECT_EQ(file_name_safe(text), name) << text;
}

}  // namespace
}  // namespace quelix
