// The reply field splitter, the display colour reply and the printer-graphics
// header: what is read out of the analyser's text.
#include "capture/display_colours.h"
#include "capture/pgr_header.h"
#include "capture/reply_fields.h"
#include "program/program_state.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quelix::test {
namespace {

// Fields are numbered from 1, and the empty text between ";;" counts as a field. Index 0, or any
// index past the count, gives an empty field, not an error.
TEST(ReplyFields, NumbersTheFieldsBetweenSemicolons) {
    const ReplyFields f = split_reply_fields("11;1.25E-10;21;;50");
    EXPECT_EQ(f.count, 5u);
    EXPECT_EQ(reply_field(f, 1), "11");
    EXPECT_EQ(reply_field(f, 2), "1.25E-10");
    EXPECT_EQ(reply_field(f, 4), "");
    EXPECT_EQ(reply_field(f, 5), "50");
    EXPECT_EQ(reply_field(f, 6), "");
    EXPECT_EQ(reply_field(f, 60), "");
    EXPECT_EQ(reply_field(f, 0), "");
}

// The first character is never taken as a separator, so ";5;6" has ";5" as field 1. An empty reply
// still counts as one field.
TEST(ReplyFields, TheSearchStartsAtTheSecondCharacter) {
    const ReplyFields f = split_reply_fields(";5;6");
    EXPECT_EQ(reply_field(f, 1), ";5");
    EXPECT_EQ(reply_field(f, 2), "6");
    EXPECT_EQ(split_reply_fields("").count, 1u);
    EXPECT_EQ(reply_field(split_reply_fields(";"), 1), ";");
}

// Seventy terminated fields are recorded only up to kMaxReplyFields. Field 65 reads empty, so the
// text left over is not folded into the last recorded field.
TEST(ReplyFields, RecordsAtMost64Fields) {
    std::string reply;
    for (int i = 1; i <= 70; ++i) reply += std::to_string(i) + ";";
    const ReplyFields f = split_reply_fields(reply);
    EXPECT_EQ(f.count, kMaxReplyFields);
    EXPECT_EQ(reply_field(f, 64), "64");
    EXPECT_EQ(reply_field(f, 65), "");
}

// Integers saturate at the int32 limits instead of wrapping. Decimals stop at the second dot
// ("2.13.4" gives 2.13), become HUGE_VAL on overflow and 0 on underflow.
TEST(ReplyNumbers, ReadLikeAtoiAndAtof) {
    EXPECT_EQ(reply_integer(" 12abc"), 12);
    EXPECT_EQ(reply_integer("+7"), 7);
    EXPECT_EQ(reply_integer("-3"), -3);
    EXPECT_EQ(reply_integer(""), 0);
    EXPECT_EQ(reply_integer("x1"), 0);
    EXPECT_EQ(reply_integer("--1"), 0);
    EXPECT_EQ(reply_integer("99999999999"), 2147483647);
    EXPECT_EQ(reply_integer("-99999999999"), -2147483647 - 1);
    EXPECT_DOUBLE_EQ(reply_decimal("1.2500E-10"), 1.25e-10);
    EXPECT_DOUBLE_EQ(reply_decimal(" +50.00 ohm"), 50.0);
    EXPECT_DOUBLE_EQ(reply_decimal("-.5"), -0.5);
    EXPECT_DOUBLE_EQ(reply_decimal("2.13.4"), 2.13);
    EXPECT_EQ(reply_decimal("abc"), 0.0);
    EXPECT_EQ(reply_decimal("1e999"), HUGE_VAL);
    EXPECT_EQ(reply_decimal("1e-999"), 0.0);
}

// Exactly four numbers are taken and any further field is ignored. A missing field or "x" gives 0,
// and "-1" wraps to 0xFFFFFFFF in the unsigned result.
TEST(DisplayColourReply, GivesFourNumbersMissingOnesZero) {
    using Numbers = std::array<uint32_t, kDisplayColourCount>;
    EXPECT_EQ(display_colour_numbers("3;7;1;12"), (Numbers{3, 7, 1, 12}));
    EXPECT_EQ(display_colour_numbers("3;7"), (Numbers{3, 7, 0, 0}));
    EXPECT_EQ(display_colour_numbers("60;-1;x;47;9"), (Numbers{60, 0xFFFFFFFFu, 0, 47}));
}

// At most size minus one bytes are copied, so the last byte of the name array is never written.
AnalyserIdentity named(const char* name) {
    AnalyserIdentity identity;
    std::strncpy(identity.model_name.data(), name, identity.model_name.size() - 1);
    return identity;
}

// The name becomes the test's name, and an absent header means extraction must fail.
struct HeaderCase {
    const char* name;
    std::string tabular;
    std::optional<std::string> header;
};

class PgrHeaderExtraction : public ::testing::TestWithParam<HeaderCase> {};

// The result is "VNA: " plus the identity's model name and a blank, then the text from "MODEL:"
// through the end of the first GATING line after the aperture line, or through the aperture line
// when no GATING follows it. Anything before "MODEL:", such as the escape sequence, is dropped.
TEST_P(PgrHeaderExtraction, RunsFromTheModelLineToTheEndOfTheGatingLine) {
    EXPECT_EQ(extract_pgr_header(GetParam().tabular, named("5862A")), GetParam().header);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PgrHeaderExtraction,
    ::testing::Values(
        HeaderCase{"ModelDelayGating",
                   "\x1b" "E\r\nMODEL: 5862A\r\nDELAY APERTURE: 1 %\r\nGATING: OFF\r\n\r\nPNT 1\r\n",
                   "VNA: 5862A MODEL: 5862A\r\nDELAY APERTURE: 1 %\r\nGATING: OFF"},
        HeaderCase{"NoGatingEndsAtTheApertureLine", "MODEL: 5862A\r\nDELAY APERTURE: 1 %\r\nPNT\r\n",
                   "VNA: 5862A MODEL: 5862A\r\nDELAY APERTURE: 1 %"},
        // Only a GATING after the aperture line counts.
        HeaderCase{"GatingBeforeTheApertureIsIgnored", "GATING: ON\r\nMODEL: X\r\nDELAY APERTURE: 2 %\r\nEND\r\n",
                   "VNA: 5862A MODEL: X\r\nDELAY APERTURE: 2 %"},
        HeaderCase{"NoAperture", "MODEL: 5862A\r\nGATING: OFF\r\n", std::nullopt},
        HeaderCase{"NoLineEndAfterTheAperture", "MODEL: 5862A\r\nDELAY APERTURE: 1 %", std::nullopt},
        HeaderCase{"NoModel", "DELAY APERTURE: 1 %\r\nGATING: OFF\r\n", std::nullopt},
        HeaderCase{"ModelAfterTheLineEnd", "DELAY APERTURE: 1 %\r\nMODEL: 5862A\r\n", std::nullopt},
        HeaderCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return info.param.name; });

// A 3000-character model field overflows the header, so the result is cut to exactly
// kPgrHeaderTextMax characters, with the prefix kept.
TEST(PgrHeaderExtraction, IsCutToTheHeaderBuffer) {
    const std::string tabular = "MODEL: " + std::string(3000, 'x') + "DELAY APERTURE\r\n";
    const std::optional<std::string> header = extract_pgr_header(tabular, named("KX8206"));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->size(), kPgrHeaderTextMax);
    EXPECT_TRUE(header->starts_with("VNA: KX8206 MODEL: xxx"));
}

}  // namespace
}  // namespace quelix::test
