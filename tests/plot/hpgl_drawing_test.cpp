/*
 * Checks how HP-GL plot text becomes drawing calls and plot state. Each PlotRun parses one string,
 * keeps the calls made on its drawing context as text, and exposes the final pen and plot fields;
 * its optional second argument turns on off-page suppression. The expected numbers all follow one
 * mapping: plotter y plus 279 gives drawing x, and device y is 10500 minus drawing y, so plotter
 * (1000, 1000) lands at device (1279, 750). The later tests check the pen table, the 48-colour
 * instrument palette, colour schemes and trace pen cycling against tables written out in full.
 */
#include "core/headless_host.h"
#include "program/program_state.h"
#include "display/display_metafile.h"
#include "engine/model.h"
#include "plot/pen_colours.h"
#include "plot_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace quelix {
namespace {

using test::PlotRun;
using Calls = std::vector<std::string>;

// Pen 2 is thick: a single dot at the start point, then the same stroke five times, at offsets -2,
// -1, +1 and +2 on both axes and finally 0, so the last pass leaves the pen on the true end point.
TEST(HpglDrawing, ThickPenDrawsFivePassesAfterADot) {
    PlotRun run("IN;SP2;PA1000,1000;PD;PA2000,1000;");
    EXPECT_EQ(run.dc.calls_starting("set_pixel"), Calls{"set_pixel 1279,750 colour=204,127,50"});
    EXPECT_EQ(run.dc.calls_starting("move_to"),
              (Calls{"move_to 1277,748", "move_to 1278,749", "move_to 1280,751", "move_to 1281,752", "move_to 1279,750"}));
    EXPECT_EQ(run.dc.calls_starting("line_to"),
              (Calls{"line_to 1277,1748", "line_to 1278,1749", "line_to 1280,1751", "line_to 1281,1752",
                     "line_to 1279,1750"}));
    // Pen 1 is thin and draws one pass; BA0 selects a thick pen and draws five.
    EXPECT_EQ(PlotRun("IN;SP1;PA1000,1000;PD;PA2000,1000;").dc.count("line_to"), 1u);
    EXPECT_EQ(PlotRun("IN;BA0;PA1000,1000;PD;PA2000,1000;").dc.count("line_to"), 5u);
}

TEST(HpglDrawing, OffPagePenUpSuppressesTheDot) {
    // Plotter x -207 maps to drawing y 10957, off the page, so the pen-down there leaves no dot; x
    // 100 is on the page and does.
    EXPECT_EQ(PlotRun("PU-207,2;PD;").dc.count("set_pixel"), 0u);
    EXPECT_EQ(PlotRun("PU100,2;PD;").dc.count("set_pixel"), 1u);
}

TEST(HpglDrawing, OffPagePolylinesAreSkippedOnlyWhenSuppressed) {
    // The polyline reaches plotter y -300, drawing x -21, so with suppression on the whole
    // polyline is dropped; without it both segments are drawn.
    EXPECT_EQ(PlotRun("SP1;PU0,0;PD-300,10,100,100;", true).dc.count("line_to"), 0u);
    EXPECT_EQ(PlotRun("SP1;PU0,0;PD-300,10,100,100;", false).dc.count("line_to"), 2u);
    // A skipped polyline leaves the pen where it was.
    PlotRun run("SP1;PU0,0;PD-300,10,100,100;", true);
    // Drawing x 279 is plotter y 0, the start point, so the pen did not move to the skipped end.
    EXPECT_EQ(run.plot.pen_x, 279);
}

TEST(HpglDrawing, ScaledOriginLandsOnP1) {
    PlotRun run("SC0,100,0,100;PU0,0;");
    // User (0, 0) maps to P1, which lands at drawing (279, 10250).
    EXPECT_EQ(run.plot.pen_x, 279);
    EXPECT_EQ(run.plot.pen_y, 10250);
}

TEST(HpglDrawing, ScWithOnePairKeepsTheYLimits) {
    PlotRun run("SC0,100,0,100;SC0,1000;PU1000,100;");
    // SC with only the x pair keeps the y limits 0 to 100, so y 100 still maps to P2's y, 7200
    // plotter units from P1: 7200 + 279.
    EXPECT_EQ(run.plot.pen_x, 7479);  // y 100 is still P2's y
    // x 1000 is now the x limit, P2's x, which gives drawing y 250.
    EXPECT_EQ(run.plot.pen_y, 250);
}

TEST(HpglDrawing, PensAreCreatedOnlyWhenPenOrStyleChanges) {
    // LT2 then LT3 creates only one pen, with style 1.
    EXPECT_EQ(PlotRun("LT2;LT3;").dc.count("create_pen"), 1u);
    EXPECT_EQ(PlotRun("LT2;LT3;").dc.calls_starting("create_pen")[0].find("style=1") != std::string::npos, true);
    // LT and LT0 both mean solid, the style already in use, so no pen is made.
    EXPECT_EQ(PlotRun("LT;LT0;").dc.count("create_pen"), 0u);
    // Each pen selection replaces the drawing pen and deletes the old one.
    PlotRun run("SP1;SP2;");
    // Each SP makes one pen and frees one, two of each for two selections.
    EXPECT_EQ(run.dc.count("create_pen"), 2u);
    EXPECT_EQ(run.dc.count("delete"), 2u);
}

// One pen selection command and the pen number and colour it should leave.
struct PenSelection {
    const char* text;
    int32_t number;
    Colour colour;
};

class PenSelect : public testing::TestWithParam<PenSelection> {};

// The colour is copied to the label ink too, so labels follow the pen.
TEST_P(PenSelect, TakesTheTableColour) {
    PlotRun run(GetParam().text);
    EXPECT_EQ(run.plot.pen_number, GetParam().number);
    EXPECT_EQ(run.plot.pen_colour, GetParam().colour);
    EXPECT_EQ(run.plot.font_ink, GetParam().colour);
}

// BA adds 10 to its number (BA5 is pen 15) and BD adds 40 (BD3 is pen 43); SP with no number
// selects pen 0.
INSTANTIATE_TEST_SUITE_P(Cases, PenSelect,
                         testing::Values(PenSelection{"SP;", 0, {0, 0, 0}}, PenSelection{"SP3;", 3, {35, 107, 142}},
                                         PenSelection{"BA5;", 15, {188, 143, 143}},
                                         PenSelection{"BD3;", 43, {255, 0, 0}},
                                         PenSelection{"SG4;", 4, {50, 204, 50}},
                                         PenSelection{"SP99;", 99, {0, 0, 0}},    // outside the table: black
                                         PenSelection{"SP-5;", -5, {0, 0, 0}}));

TEST(HpglDrawing, LabelLimitFollowsPenUpMoves) {
    // Drawing x = plotter y + 279.
    EXPECT_TRUE(PlotRun("PU1000,7421;").plot.labels_off_page);
    EXPECT_FALSE(PlotRun("PU1000,7421;PU1000,6721;").plot.labels_off_page);
    EXPECT_TRUE(PlotRun("PU340,1000;").plot.labels_off_page);  // drawing y 10410
}

TEST(HpglDrawing, RelativePlotIsOnePlainStroke) {
    // Even with the thick pen 2, a relative plot draws one line_to, not five.
    PlotRun run("SP2;PU1000,1000;PD;PR100,0;");
    EXPECT_EQ(run.dc.count("line_to"), 1u);
    // Plotter (1100, 1000) is drawing y 9650, device y 850.
    EXPECT_EQ(run.dc.calls_starting("line_to")[0], "line_to 1279,850");
}

TEST(HpglDrawing, CircleStaysAroundThePen) {
    PlotRun run("PU1000,1000;CI100;");
    // The ellipse box is the device centre (1279, 750) plus or minus the radius of 100 on both
    // axes.
    EXPECT_EQ(run.dc.calls_starting("ellipse"), Calls{"ellipse 1179,650,1379,850"});
    EXPECT_EQ(run.plot.pen_x, 1279);
}

TEST(HpglDrawing, RectangleWithPenUpKeepsPenUp) {
    // EA draws the box from the pen (1279, 750) to plotter (5000, 5000), device (5279, 4750), as a
    // closed run of five lines starting and ending at the pen.
    PlotRun run("SP1;PU1000,1000;EA5000,5000;");
    EXPECT_TRUE(run.plot.pen_up);
    EXPECT_EQ(run.dc.calls_starting("line_to"),
              (Calls{"line_to 1279,750", "line_to 1279,4750", "line_to 5279,4750", "line_to 5279,750",
                     "line_to 1279,750"}));
    EXPECT_EQ(run.plot.pen_x, 1279);
    // ER: the corner relative to the pen.
    EXPECT_EQ(PlotRun("SP1;PU1000,1000;ER4000,4000;").dc.calls_starting("line_to"),
              run.dc.calls_starting("line_to"));
}

TEST(HpglDrawing, WedgeIsAnArcAndTwoRadii) {
    // Radius 500, start angle 0, sweep -90 degrees.
    PlotRun run("SP1;PU1000,1000;EW500,0,-90;");
    ASSERT_EQ(run.dc.count("arc"), 1u);
    // Centre (1279, 750) in device units; the arc from -90 to 0 degrees (its
    // end truncates from 1278.99...).
    EXPECT_EQ(run.dc.calls_starting("arc")[0], "arc 779,250,1779,1250 from 779,750 to 1278,1250");
    // The two radii join the centre to the ends of the arc; after them the pen is back at the
    // centre and still up.
    EXPECT_EQ(run.dc.count("line_to"), 2u);
    EXPECT_EQ(run.plot.pen_x, 1279);
    EXPECT_TRUE(run.plot.pen_up);
}

TEST(HpglDrawing, ArcsTurnCounterClockwiseFromThePen) {
    // Centre 100 units to the right of the pen on the page, a half turn.
    PlotRun run("SP1;PU1000,1000;PD;AA1000,1100,180;");
    ASSERT_EQ(run.dc.count("arc"), 1u);
    EXPECT_EQ(run.dc.calls_starting("arc")[0], "arc 1279,650,1479,850 from 1279,750 to 1479,750");
    // A negative angle gives the same box with the ends swapped.
    PlotRun back("SP1;PU1000,1000;PD;AA1000,1100,-180;");
    // The box is the same and only the from and to points change places.
    EXPECT_EQ(back.dc.calls_starting("arc")[0], "arc 1279,650,1479,850 from 1479,750 to 1279,750");
    // AR: the centre relative to the pen, as a displacement.
    EXPECT_EQ(PlotRun("SP1;PU1000,1000;PD;AR0,100,180;").dc.calls_starting("arc"), run.dc.calls_starting("arc"));
    // Pen up: the pen moves along the arc without drawing.
    PlotRun up("PU1000,1000;AA1000,1100,180;");
    // With the pen up nothing is drawn, but pen_x still ends on the far end of the half turn.
    EXPECT_EQ(up.dc.count("arc"), 0u);
    EXPECT_EQ(static_cast<int>(up.plot.pen_x), 1479);
}

TEST(HpglDrawing, ZeroTicksDrawInPlace) {
    // TL with no values sets both tick lengths to zero, so each tick line ends on the pen point,
    // which does not move.
    PlotRun run("SP1;PU1000,1000;TL;XT;");
    EXPECT_EQ(run.plot.pen_x, 1279);
    EXPECT_EQ(run.plot.pen_y, 9750);
    for (const std::string& call : run.dc.calls_starting("line_to")) EXPECT_EQ(call, "line_to 1279,750");
}

TEST(HpglDrawing, TicksHaveThePercentLengths) {
    // 10 % of P2y - P1y = 720 units each way along y (drawing x).
    PlotRun run("SP1;PU1000,1000;TL10,10;XT;");
    // An XT tick runs across drawing x, 720 units each side: 1279 - 720 = 559 and 1279 + 720 =
    // 1999.
    EXPECT_EQ(run.dc.calls_starting("line_to"), (Calls{"line_to 559,750", "line_to 1999,750"}));
    PlotRun yt("SP1;PU1000,1000;TL10,0;YT;");
    // YT uses 10 % of P2x - P1x, 1000 units, and with a zero negative length the second line
    // returns to the pen.
    EXPECT_EQ(yt.dc.calls_starting("line_to"), (Calls{"line_to 1279,1750", "line_to 1279,750"}));
}

TEST(HpglDrawing, InputWindowMovesWithP1) {
    PlotRun run("IN;IP1000,1000;");
    // IP with one pair moves P1 and carries P2 with it at the same offset: 1000 + 10000 and 1000 +
    // 7200.
    EXPECT_EQ(run.plot.p2_x, 11000);
    EXPECT_EQ(run.plot.p2_y, 8200);
    // IP with no values restores the default window, whose P2 x is 10250.
    EXPECT_EQ(PlotRun("IP1,2,3,4;IP;").plot.p2_x, 10250);
}

// A plot leaves the state changed (pen, line type, scaling, relative mode,
// direction, label size); drawing it again on the same state starts afresh.
TEST(HpglDrawing, SamePlotTwiceOnOneStateIsIdentical) {
    // The text ends with PR, so the first run leaves relative mode on for the second.
    const std::string text = "SP2;PU100,100;PD500,500;LT3;SC0,10,0,10;PA5,5;CI2;SI0.5,0.5;DI0,1;LBHi\x03;PR1,1;";
    HeadlessHost host;
    ProgramState state(host);
    ASSERT_EQ(render_plot(display_context(state), text, {}), 0);
    const std::vector<uint8_t> first = state.display.metafile;
    // A metafile that was never written would match itself, so it must hold something before the
    // two runs are compared byte by byte.
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(render_plot(display_context(state), text, {}), 0);
    EXPECT_EQ(state.display.metafile, first);
}

// The whole described table of pens 0 to 43 and the 48 colours of the
// analyser's palette.
constexpr PenColourTable kDescribedPens = {{
    {0, 0, 0},       {0, 0, 0},       {204, 127, 50},  {35, 107, 142},  {50, 204, 50},   {0, 0, 0},
    {35, 107, 142},  {0, 0, 0},       {0, 0, 0},       {0, 0, 0},       {176, 0, 255},   {142, 35, 35},
    {255, 0, 255},   {165, 42, 42},   {147, 112, 219}, {188, 143, 143}, {159, 95, 159},  {255, 0, 127},
    {50, 50, 204},   {204, 50, 50},   {0, 0, 255},     {143, 188, 143}, {0, 127, 255},   {255, 127, 0},
    {35, 107, 142},  {204, 127, 50},  {50, 153, 204},  {142, 107, 35},  {95, 159, 159},  {219, 147, 112},
    {112, 147, 219}, {159, 159, 95},  {50, 204, 153},  {153, 204, 50},  {35, 142, 107},  {147, 219, 112},
    {35, 142, 35},   {0, 0, 0},       {50, 204, 50},   {204, 50, 153},  {84, 84, 84},    {142, 35, 107},
    {111, 66, 66},   {255, 0, 0},
}};

// The 48 instrument colour numbers, 0 to 47, indexed by number.
constexpr std::array<Colour, 48> kDescribedPalette = {{
    {0, 0, 0},       {84, 84, 84},    {84, 84, 84},    {84, 84, 84},    {111, 66, 66},   {142, 35, 35},
    {165, 42, 42},   {188, 143, 143}, {255, 0, 127},   {204, 50, 50},   {255, 0, 0},     {255, 127, 0},
    {204, 127, 50},  {142, 107, 35},  {219, 147, 112}, {255, 127, 0},   {255, 127, 0},   {255, 127, 0},
    {255, 127, 0},   {159, 159, 95},  {153, 204, 50},  {147, 219, 112}, {143, 188, 143}, {50, 204, 50},
    {35, 142, 35},   {35, 142, 35},   {35, 142, 35},   {35, 142, 107},  {50, 204, 153},  {50, 204, 153},
    {112, 147, 219}, {112, 147, 219}, {35, 107, 142},  {95, 159, 159},  {50, 153, 204},  {35, 107, 142},
    {0, 127, 255},   {0, 0, 255},     {50, 50, 204},   {159, 95, 159},  {147, 112, 219}, {255, 0, 255},
    {255, 0, 255},   {255, 0, 255},   {176, 0, 255},   {142, 35, 107},  {204, 50, 153},  {0, 0, 0},
}};

// Single entries transcribed from the description, written apart from the
// rows above: a row typed wrong once, in the code, above or in the
// simulator's palette, cannot agree with itself here.
TEST(PenColours, EntriesCheckedOneByOneAgainstTheDescription) {
    const struct {
        uint32_t number;
        Colour colour;
    } palette[] = {{0, {0, 0, 0}}, {10, {255, 0, 0}}, {20, {153, 204, 50}}, {37, {0, 0, 255}},
                   {44, {176, 0, 255}}, {47, {0, 0, 0}}};
    for (const auto& entry : palette) {
        SCOPED_TRACE("colour number " + std::to_string(entry.number));
        // A fresh copy for each entry, so a colour set in one pass cannot carry into the next.
        PenColourTable pens = kInitialPenColours;
        // Sets pen 3 from an instrument colour number, so pen 3 must equal the palette entry for
        // that number.
        set_instrument_pen(pens, 3, entry.number);
        EXPECT_EQ(pens[3], entry.colour);
        EXPECT_EQ(kDescribedPalette[entry.number], entry.colour);
        // The analyser simulator must give the same colour for the same number.
        const sim::Rgb analyser = sim::palette_colour(static_cast<int>(entry.number));
        EXPECT_EQ((Colour{analyser.r, analyser.g, analyser.b}), entry.colour);
    }
    const struct {
        std::size_t pen;
        Colour colour;
    } pens[] = {{0, {0, 0, 0}}, {2, {204, 127, 50}}, {10, {176, 0, 255}}, {37, {0, 0, 0}}, {43, {255, 0, 0}}};
    for (const auto& entry : pens) {
        SCOPED_TRACE("pen " + std::to_string(entry.pen));
        EXPECT_EQ(kInitialPenColours[entry.pen], entry.colour);
        EXPECT_EQ(kDescribedPens[entry.pen], entry.colour);
    }
}

TEST(PenColours, InitialTableIsTheDescribedOne) {
    for (std::size_t pen = 0; pen < kDescribedPens.size(); ++pen) {
        SCOPED_TRACE("pen " + std::to_string(pen));
        EXPECT_EQ(kInitialPenColours[pen], kDescribedPens[pen]);
    }
}

TEST(PenColours, SchemeSetsOnlyPensZeroToEight) {
    PenColourTable pens = kInitialPenColours;
    // Scheme 30 turns pens 0 to 8 black and leaves pens 9 to 43 unchanged.
    apply_colour_scheme(pens, 30);
    for (std::size_t pen = 0; pen < pens.size(); ++pen) {
        SCOPED_TRACE("pen " + std::to_string(pen));
        EXPECT_EQ(pens[pen], pen <= 8 ? kBlack : kDescribedPens[pen]);
    }
    // Scheme 31 brings back the described colours for pens 0 to 8, and so does 32 after 30.
    apply_colour_scheme(pens, 31);
    EXPECT_EQ(pens, kDescribedPens);
    apply_colour_scheme(pens, 30);
    apply_colour_scheme(pens, 32);
    EXPECT_EQ(pens, kDescribedPens);
}

TEST(PenColours, EveryInstrumentColourNumber) {
    for (uint32_t number = 0; number < kDescribedPalette.size(); ++number) {
        SCOPED_TRACE("colour number " + std::to_string(number));
        PenColourTable pens = kInitialPenColours;
        set_instrument_pen(pens, 3, number);
        EXPECT_EQ(pens[3], kDescribedPalette[number]);
        // Puts pen 3 back, so comparing the whole table shows no other pen was changed.
        pens[3] = kDescribedPens[3];
        EXPECT_EQ(pens, kDescribedPens) << "only the named pen changes";
    }
    // Numbers above 47 give colour 47.
    PenColourTable pens = kInitialPenColours;
    // Both 48 and 4000 are clamped to 47, the last entry.
    set_instrument_pen(pens, 2, 48);
    EXPECT_EQ(pens[2], kDescribedPalette[47]);
    set_instrument_pen(pens, 2, 4000);
    EXPECT_EQ(pens[2], kDescribedPalette[47]);
}

TEST(PenColours, TracePensCycleAfter34) {
    uint16_t counter = 0;
    // The counter steps through the 34 trace pens: BA0 to BA9 are pens 10 to 19 and BD3 is pen 43.
    EXPECT_EQ(next_trace_pen(counter), "BA0");
    EXPECT_EQ(next_trace_pen(counter), "BA1");
    for (int i = 2; i < 33; ++i) next_trace_pen(counter);
    // After two calls and 31 in the loop, the 34th call gives BD3 and the counter wraps back to 0.
    EXPECT_EQ(next_trace_pen(counter), "BD3");
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(next_trace_pen(counter), "BA0");
    // A counter beyond the cycle starts it again at BA0.
    counter = 500;
    EXPECT_EQ(next_trace_pen(counter), "BA0");
}

}  // namespace
}  // namespace quelix
