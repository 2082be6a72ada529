#include "plot_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace quelix {
namespace {

using test::PlotRun;

// Drawing point of plotter point (x, y) with scaling off and the default P1.
float drawing_x(float, float y) { return y + 279; }
float drawing_y(float x, float) { return 10500 + 250 - x; }

TEST(HpglReader, DrawsOneLineAndSucceeds) {
    for (const char* text : {"IN;SP1;PU100,100;PD200,200;", "in;sp1;pu100,100;pd200,200;"}) {
        PlotRun run(text);
        EXPECT_EQ(run.result, 0) << text;
        EXPECT_EQ(run.dc.count("line_to"), 1u) << text;
        EXPECT_TRUE(run.host.messages.empty());
    }
}

TEST(HpglReader, TextWithoutCommandsIsCorruptOnce) {
    for (const char* text : {"", "   12 34  5678 90 ", "X"}) {
        PlotRun run(text);
        EXPECT_EQ(run.result, 3);
        EXPECT_EQ(run.host.messages, std::vector<std::string>{"HPGL Data is Corrupt"}) << text;
        EXPECT_EQ(run.host.beeps, 0);
    }
}

TEST(HpglReader, ZeroByteEndsTheText) {
    PlotRun run(std::string_view("PA1000,1000;\0PA2000,2000;", 25));
    EXPECT_EQ(run.plot.pen_x, drawing_x(1000, 1000));
    EXPECT_EQ(run.plot.pen_y, drawing_y(1000, 1000));
}

struct PenCase {
    const char* text;
    float x, y;  // plotter units where the pen ends
};

class PenPosition : public testing::TestWithParam<PenCase> {};

TEST_P(PenPosition, FollowsTheParameters) {
    PlotRun run(GetParam().text);
    EXPECT_EQ(run.plot.pen_x, drawing_x(GetParam().x, GetParam().y));
    EXPECT_EQ(run.plot.pen_y, drawing_y(GetParam().x, GetParam().y));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PenPosition,
    testing::Values(PenCase{"XXPA1000,2000;", 1000, 2000},      // XX passed over
                    PenCase{"OPA1000,2000", 1000, 2000},        // OP passed, then PA
                    PenCase{"PA10,20PD", 10, 20},               // P unread, starts PD
                    PenCase{"PA10,20;PA30;", 10, 20},           // a lone number is no pair
                    PenCase{"PA10,,20;", 10, 20},               // commas between numbers skipped
                    PenCase{"PA10 20;", 10, 20},                // blanks separate too
                    PenCase{"PA10 ,20 ;", 10, 20},              // blanks inside the list
                    PenCase{"PA10,;", 10, 0},                   // comma before the terminator
                    PenCase{"PA10,20;PA-10-20;", 10, 20},       // one number, -10: count 0
                    PenCase{"PA+12.5,.5;", 12.5f, 0.5f},        // sign and fractions
                    PenCase{"PA1-2,3;", 1, 3},                  // 1-2 reads as 1
                    PenCase{"PA10,20;PA;", 10, 20},             // no parameters
                    PenCase{"\x03;;;;PA5,6;", 5, 6}));          // junk before the first command

TEST(HpglReader, LongParameterListsAreHandledInParts) {
    // 450 numbers: 200 pairs, then 25 pairs, each part one polyline.
    std::string text = "PD";
    for (int i = 0; i < 225; ++i) text += std::to_string(i) + ",0,";
    text.back() = ';';
    PlotRun run("SP1;" + text);
    EXPECT_EQ(run.dc.count("move_to"), 2u);
    EXPECT_EQ(run.dc.count("line_to"), 225u);

    // Exactly 400 numbers: 200 pairs, then once more with no pairs.
    std::string exact = "SP1;PD";
    for (int i = 0; i < 200; ++i) exact += std::to_string(i) + ",0,";
    exact.back() = ';';
    PlotRun run2(exact + "PU");
    EXPECT_EQ(run2.dc.count("move_to"), 1u);
    EXPECT_EQ(run2.dc.count("line_to"), 200u);
    EXPECT_EQ(run2.dc.count("set_pixel"), 1u);  // the second call has count 0: a dot
}

TEST(HpglReader, SingleValueZeroReadsAsNoValue) {
    // LT0 is LT: solid, the style the plot starts with, so no new pen.
    EXPECT_EQ(PlotRun("LT0;").dc.count("create_pen"), 0u);
    EXPECT_EQ(PlotRun("LT2;LT0;").dc.count("create_pen"), 2u);
}

TEST(HpglReader, LabelsArriveInPieces) {
    // A, then two blanks and B: two pieces, the blanks moving the pen.
    PlotRun run("DI0,1;LBA  B\x03");
    ASSERT_EQ(run.dc.count("stretch_dib"), 2u);
    const auto pieces = run.dc.calls_starting("stretch_dib");
    EXPECT_NE(pieces[0].find(" 112x"), std::string::npos);  // one character of 112 units
    EXPECT_NE(pieces[1].find(" 112x"), std::string::npos);
}

TEST(HpglReader, TerminatorCanBeRedefined) {
    PlotRun run("DT#;DI0,1;LBHello#PA1,1;");
    ASSERT_EQ(run.dc.count("stretch_dib"), 1u);
    EXPECT_NE(run.dc.calls_starting("stretch_dib")[0].find(" 560x"), std::string::npos);  // 5 x 112
    EXPECT_EQ(run.plot.pen_x, drawing_x(1, 1));
    EXPECT_EQ(PlotRun("DT;").plot.label_terminator, 3);
}

TEST(HpglReader, LabelEndingWithTheTextIsStillDrawn) {
    PlotRun run("DI0,1;LBABC");
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.dc.count("stretch_dib"), 1u);
    EXPECT_NE(run.dc.calls_starting("stretch_dib")[0].find(" 336x"), std::string::npos);
}

TEST(HpglReader, UbSwallowsTwoCharactersAndMayEndTheText) {
    EXPECT_EQ(PlotRun("SP1;UB").result, 0);
    // The two characters after UB are not read as the start of PA.
    PlotRun run("PA5,5;UBPA1,1;");
    EXPECT_EQ(run.plot.pen_x, drawing_x(5, 5));
}

TEST(HpglReader, InstrumentLogoSignatureSuppressesOffPageDrawing) {
    const std::string text = "SP1;" + std::string(kInstrumentLogoSignature) + "PU100,100;";
    PlotRun run(text);
    EXPECT_TRUE(run.plot.instrument_logo);
    EXPECT_TRUE(run.plot.suppress_off_page);
    EXPECT_EQ(run.dc.count("line_to"), 0u);
    EXPECT_FALSE(PlotRun("PU-207,2;PD-231,14;").plot.suppress_off_page);
    EXPECT_TRUE(PlotRun("PU1,1;", true).plot.suppress_off_page);  // the user logo setting
}

}  // namespace
}  // namespace quelix
