// Labels draw only what can be seen: characters off the page are left out,
// and a label that backs up over itself draws no more characters than fit
// across the page, however long it is.
#include "plot_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace quelix {
namespace {

using test::PlotRun;

struct Image {
    int x = 0, y = 0, width = 0, height = 0, characters = 0;
};

// The bitmap text images drawn, with their character counts.
std::vector<Image> images(const PlotRun& run) {
    std::vector<Image> out;
    for (const std::string& call : run.dc.calls_starting("stretch_dib")) {
        Image image;
        int sx = 0, sy = 0, sw = 0, sh = 0;
        std::sscanf(call.c_str(), "stretch_dib %d,%d %dx%d from %d,%d %dx%d", &image.x, &image.y, &image.width,
                    &image.height, &sx, &sy, &sw, &sh);
        image.characters = std::max(sw, sh) / 16;
        out.push_back(image);
    }
    return out;
}

int characters(const PlotRun& run) {
    int total = 0;
    for (const Image& image : images(run)) total += image.characters;
    return total;
}

std::string repeated(std::string_view unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += unit;
    return out;
}

TEST(LabelBounds, CharactersOffThePageAreNotDrawn) {
    struct Case {
        const char* what;
        std::string text;
        int characters;  // drawn
        int first_x;     // where the first image starts, or -1 for text down the frame
    };
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Plotter y runs across the frame, plotter x down it (from 10750 at x 0).
    // Across the frame (DI0,1) the cells are 112 wide; the page 7750 wide.
    const Case cases[] = {
        {"all on the page", "DI0,1;PU1000,1000;LB" + alphabet + "\x03", 26, 1279},
        {"cut at the right edge", "DI0,1;PU1000,6000;LB" + alphabet + "\x03", 14, 6279},
        {"starting left of the page", "DI0,1;PU1000,-1000;LB" + alphabet + "\x03", 20, -721 + 6 * 112},
        {"words running off the page", "DI0,1;PU1000,1000;LB" + repeated("ABCDEFG ", 500) + "\x03", 51, 1279},
        {"above the page", "DI0,1;PU-1000,1000;LB" + alphabet + "\x03", 0, -1},
        {"down the frame past its bottom", "PU9250,1000;LB" + alphabet + "\x03", 14, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlotRun run(c.text);
        EXPECT_EQ(characters(run), c.characters);
        if (c.characters > 0 && c.first_x != -1) {
            ASSERT_FALSE(images(run).empty());
            // A cut piece starts where its first visible character was.
            EXPECT_EQ(images(run).front().x, c.first_x);
        }
    }
}

TEST(LabelBounds, ALabelBackingUpOverItselfIsBounded) {
    // Each character is backed over by the next: 20,000 drawn at one place
    // would be a 4 MB picture of one cell.
    const PlotRun run("DI0,1;PU1000,1000;LB" + repeated("A\b", 20000) + "\x03PU1000,3000;LBAFTER\x03");
    const int budget = static_cast<int>(std::ceil(std::hypot(7750.0, 10500.0) / 112)) + 1;
    EXPECT_EQ(characters(run), budget + 5);  // the next label has a budget of its own
    EXPECT_EQ(images(run).back().characters, 5);
}

}  // namespace
}  // namespace quelix
