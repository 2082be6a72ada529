// Where label ink lands against the pen, measured in the rendered picture:
// text along the plotter's x axis (turned onto the portrait frame) and text
// across it (DI0,1, upright on the frame) sit on the same side of the pen,
// in the same cell.
#include "display/display_metafile.h"
#include "plot_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

namespace quelix {
namespace {

constexpr int kScale = 4;  // drawing units per pixel of the test picture

// The ink box of one label, in drawing units from its pen: along the text
// and across it (positive towards the tops of the characters).
struct InkBox {
    int along_min, along_max, across_min, across_max;
};

// The box of the pixels of `colour` within `reach` units of the pen (x, y),
// turned into text coordinates: `turned` text runs down the frame with its
// tops to the right, upright text runs right with its tops up.
InkBox ink_box(const QImage& image, QRgb colour, int x, int y, int reach, bool turned) {
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int py = std::max(0, (y - reach) / kScale); py < std::min(image.height(), (y + reach) / kScale); ++py)
        for (int px = std::max(0, (x - reach) / kScale); px < std::min(image.width(), (x + reach) / kScale); ++px) {
            if ((image.pixel(px, py) & 0xffffffu) != (colour & 0xffffffu)) continue;
            left = std::min(left, px);
            right = std::max(right, px + 1);
            top = std::min(top, py);
            bottom = std::max(bottom, py + 1);
        }
    EXPECT_GE(right, 0) << "no ink near " << x << "," << y;
    left *= kScale, right *= kScale, top *= kScale, bottom *= kScale;
    if (turned) return {top - y, bottom - y, left - x, right - x};
    return {left - x, right - x, y - bottom, y - top};
}

TEST(LabelPlacement, TurnedLabelIsTheUprightOneTurned) {
    // Two pen strokes through the label starts, then the same label along
    // the plotter's x axis (the default) and across it (DI0,1).
    constexpr std::string_view kPlot =
        "IN;SP1;PA2000,2000;PD2000,4000;PU;PA6000,2000;PD6000,4000;PU;"
        "SP2;PA2000,3000;LBEEEE\x03;PA6000,3000;DI0,1;LBEEEE\x03;";
    HeadlessHost host;
    ProgramState state(host);
    ASSERT_EQ(render_plot(display_context(state), kPlot, {}), 0);
    const QImage image =
        test::render_display(state.display, state.display.frame_width / kScale, state.display.frame_height / kScale);
    const Colour c = state.plot.pen_colours[2];
    const QRgb ink = qRgb(c.r, c.g, c.b);

    // Plotter (x, y) lands at frame (y + 279, 10500 - (10750 - x)).
    const InkBox turned = ink_box(image, ink, 3279, 1750, 800, true);
    const InkBox upright = ink_box(image, ink, 3279, 5750, 800, false);
    const auto height = static_cast<int>(state.plot.char_height * 900);
    for (const InkBox& box : {turned, upright}) {
        SCOPED_TRACE(&box == &turned ? "turned" : "upright");
        // Above the pen, below 1.44 character heights: the cell's top.
        EXPECT_GT(box.across_min, 0);
        EXPECT_LE(box.across_max, height * 1.44 + kScale);
        EXPECT_GE(box.along_min, 0);
    }
    EXPECT_NEAR(turned.along_min, upright.along_min, kScale);
    EXPECT_NEAR(turned.along_max, upright.along_max, kScale);
    EXPECT_NEAR(turned.across_min, upright.across_min, kScale);
    EXPECT_NEAR(turned.across_max, upright.across_max, kScale);
}

}  // namespace
}  // namespace quelix
