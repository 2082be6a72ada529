/*
 * Checks how labels and character commands move the pen and draw text. The expected sizes treat
 * 900 plotter units as an inch and a character cell as 1.5 times the character size. Each run of
 * characters between blanks becomes one bitmap image of 16 pixels per character, stretched to its
 * cells. The stretch_dib calls are matched as text on their corner and sizes.
 */
#include "plot_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quelix {
namespace {

using test::PlotRun;
using Calls = std::vector<std::string>;

TEST(HpglLabels, DefaultCellAndAdvance) {
    // After the reset and DF: cells 112 x 162, text running down the frame.
    PlotRun run("PU1000,1000;LBABCDE\x03");
    // 0.08333 in and 0.12 in give 75 by 108 units, so the cells are 112.5 by 162.
    EXPECT_NEAR(run.plot.char_width, 0.08333f, 1e-5);
    EXPECT_NEAR(run.plot.char_height, 0.12f, 1e-6);
    EXPECT_NEAR(run.plot.pen_x, 1279, 1e-3);
    // Five characters move the pen 5 x 112.5 units down the frame, lowering drawing y.
    EXPECT_NEAR(run.plot.pen_y, 9750 - 5 * 112.5f, 0.01);
    ASSERT_EQ(run.dc.count("stretch_dib"), 1u);
    // Turned text: 16 x 80 pixels onto one cell height (162) by 5 x 112 units.
    EXPECT_NE(run.dc.calls_starting("stretch_dib")[0].find(" 162x560 from 0,0 16x80"), std::string::npos);
}

struct SizeCase {
    const char* text;
    float width, height;
};

class CharacterSize : public testing::TestWithParam<SizeCase> {};

TEST_P(CharacterSize, IsSetInInches) {
    PlotRun run(GetParam().text);
    EXPECT_NEAR(run.plot.char_width, GetParam().width, 1e-4);
    EXPECT_NEAR(run.plot.char_height, GetParam().height, 1e-4);
}

// SR sizes are percentages of the P1 to P2 window in inches, so they shrink when IP halves the
// window; SI sizes stay fixed.
INSTANTIATE_TEST_SUITE_P(Cases, CharacterSize,
                         testing::Values(SizeCase{"SI0.3,0.4;", 0.1181f, 0.1575f}, SizeCase{"SI;", 0.0736f, 0.105f},
                                         SizeCase{"SR;", 10000 * 0.0075f / 900, 7200 * 0.015f / 900},
                                         SizeCase{"SR2,4;", 10000 * 0.02f / 900, 7200 * 0.04f / 900},
                                         SizeCase{"IN;", 0.0735f, 0.106f},
                                         SizeCase{"SR;IP0,0,5000,3600;", 5000 * 0.0075f / 900, 3600 * 0.015f / 900},
                                         SizeCase{"SI;IP0,0,5000,3600;", 0.0736f, 0.105f}));

struct AngleCase {
    const char* text;
    int32_t direction, rotation;
};

class LabelDirection : public testing::TestWithParam<AngleCase> {};

TEST_P(LabelDirection, IsInWholeDegrees) {
    PlotRun run(GetParam().text);
    EXPECT_EQ(run.plot.direction, GetParam().direction);
    EXPECT_EQ(run.plot.rotation, GetParam().rotation);
}

// A RO angle other than 90 is ignored, and DI or RO with no values resets to 0.
INSTANTIATE_TEST_SUITE_P(Cases, LabelDirection,
                         testing::Values(AngleCase{"DI0,1;", 90, 0}, AngleCase{"DI1,0;", 0, 0},
                                         AngleCase{"DI-1,0;", 180, 0}, AngleCase{"DI0,-1;", -90, 0},
                                         AngleCase{"DI0.7,0.7;", -90, 0}, AngleCase{"DI1,1;", 45, 0},
                                         AngleCase{"DI0,1;DI;", 0, 0}, AngleCase{"DR1,1;", 35, 0},
                                         AngleCase{"RO90;", 0, 90}, AngleCase{"RO45;", 0, 0},
                                         AngleCase{"RO90;RO;", 0, 0}));

TEST(HpglLabels, CharacterPlotMovesByCells) {
    // Across the frame (DI0,1): one space is 1.5 character widths.
    PlotRun run("DI0,1;PU1000,1000;CP1,0;");
    // 1.5 x 0.08333 in x 900 is one cell, 112.5 units across.
    EXPECT_NEAR(run.plot.pen_x, 1279 + 1.5f * 0.08333f * 900, 0.05);
    EXPECT_NEAR(run.plot.pen_y, 9750, 0.05);
    // CP alone: a small fraction of a line, across the text.
    PlotRun small("DI0,1;PU1000,1000;CP;");
    EXPECT_NEAR(small.plot.pen_x, 1279, 0.05);
    EXPECT_NEAR(small.plot.pen_y, 9750 - 0.12f * 900 * 0.125f * 16 * 2 * 0.12f, 0.05);
}

TEST(HpglLabels, BlanksAreMovesAndWordsAreImages) {
    PlotRun run("DI0,1;PU1000,1000;LBAB CD\x03");
    ASSERT_EQ(run.dc.count("stretch_dib"), 2u);
    // The blank moves the pen one cell between the two images, 5 cells in all.
    EXPECT_NEAR(run.plot.pen_x, 1279 + 5 * 112.5f, 0.01);
    // Horizontal text: corner 1.44 character heights above the pen.
    const int top = 10500 - static_cast<int>(9750 + 0.12f * 900 * 0.125f * 11.52f);
    // Two characters of 16 pixels stretched to 2 x 112 by 162 units, copied with source-copy
    // raster op cc0020.
    EXPECT_EQ(run.dc.calls_starting("stretch_dib")[0],
              "stretch_dib 1279," + std::to_string(top) + " 224x162 from 0,0 32x16 info=48 bits=64 rop=cc0020");
}

TEST(HpglLabels, BackspaceDrawsOverThePreviousCharacter) {
    PlotRun run("DI0,1;PU1000,1000;LBA\bB\x03");
    const Calls images = run.dc.calls_starting("stretch_dib");
    ASSERT_EQ(images.size(), 2u);
    // The first 17 characters hold the call name and the corner x, so both images start at x 1279.
    EXPECT_EQ(images[0].substr(0, 17), images[1].substr(0, 17));  // same corner
}

TEST(HpglLabels, OffPageLabelsOnlyMoveByTheirBlanks) {
    PlotRun run("DI0,1;PU1000,7421;PD;LB  AB\x03");
    EXPECT_TRUE(run.plot.labels_off_page);
    EXPECT_EQ(run.dc.count("stretch_dib"), 0u);
    // Drawing x 7700 is off the page, so the letters are not drawn and only the two blanks move
    // the pen, 2 x 112.5.
    EXPECT_NEAR(run.plot.pen_x, 7700 + 2 * 112.5f, 0.01);
}

TEST(HpglLabels, OffPagePointSkipsOnePieceWhenSuppressed) {
    // The point is above the page; the second piece runs down onto it.
    PlotRun run("PU1000,1000;PA-300,1000;LBAB CDEFGH\x03", true);
    EXPECT_FALSE(run.plot.labels_off_page);
    EXPECT_EQ(run.dc.count("stretch_dib"), 1u);
}

TEST(HpglLabels, BarBecomesDegreeSignInCharacterSetTwo) {
    PlotRun plain("DI0,1;PU1000,1000;LB|\x03");
    PlotRun degree("DI0,1;PU1000,1000;CS2;LB|\x03");
    ASSERT_EQ(degree.dc.images.size(), 1u);
    EXPECT_NE(plain.dc.images[0], degree.dc.images[0]);
    // Across the frame the degree sign moves back one cell.
    const Calls a = plain.dc.calls_starting("stretch_dib"), b = degree.dc.calls_starting("stretch_dib");
    EXPECT_EQ(a[0].substr(0, 17), "stretch_dib 1279,");
    // 1279 - 112: one cell back.
    EXPECT_EQ(b[0].substr(0, 17), "stretch_dib 1167,");
}

TEST(HpglLabels, ContinuationPieceJoinsTheNextOne) {
    PlotRun run("DI0,1;PU1000,1000;LB  0)\x03PU2000,2000;LB 1\x03");
    ASSERT_EQ(run.dc.count("stretch_dib"), 1u);
    // Blank, 1, 0 and ")" from where "  0)" stood.
    EXPECT_EQ(run.dc.calls_starting("stretch_dib")[0].substr(0, 17), "stretch_dib 1279,");
    // One image of four characters, 4 x 112 units from 4 x 16 pixels.
    EXPECT_NE(run.dc.calls_starting("stretch_dib")[0].find(" 448x162 from 0,0 64x16"), std::string::npos);
}

TEST(HpglLabels, UserCharacterStrokesAcrossTheText) {
    PlotRun run("DI0,1;SP1;PU1000,1000;UC99,0,4,-99;");
    // 4 grid units across the text: 4 x 0.12 x 900 / 8 = 54 units up.
    EXPECT_EQ(run.dc.calls_starting("move_to"), Calls{"move_to 1279,750"});
    // 750 - 54 = 696, the stroke going up the page on the device.
    EXPECT_EQ(run.dc.calls_starting("line_to"), Calls{"line_to 1279,696"});
    // The pen then moves 16 x 75 / 4 = 300 units across, based on the 75-unit SR character width.
    EXPECT_NEAR(run.plot.pen_x, 1279 + 16 * (10000 * 0.0075f / 900) * 900 / 4, 0.01);
}

}  // namespace
}  // namespace quelix
