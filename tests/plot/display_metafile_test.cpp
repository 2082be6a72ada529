/*
 * Exercises the display path that turns plot text into a recorded enhanced metafile and paints it
 * back. Each test drives render_plot through display_context on a fixture-owned ProgramState, then
 * inspects the display fields, the metafile bytes, or the calls paint_display makes on a
 * RecordingContext. Painting reads the client size, fit flag and scroll position from the shared
 * display state, so tests change those fields between paints to see mapping and scrolling follow.
 */
#include "display/display_metafile.h"

#include "core/headless_host.h"
#include "program/program_state.h"
#include "gfx/emf_player.h"
#include "gfx/emf_recorder.h"
#include "support/recording_context.h"

#include <gtest/gtest.h>

#include <string>

namespace quelix {
namespace {

using Calls = std::vector<std::string>;

// The state is built from the host declared before it, so host must stay the first member to be
// constructed in time.
struct DisplayFixture : testing::Test {
    HeadlessHost host;
    ProgramState state{host};

    // Fit flag and client size are set before rendering because the scroll maxima checked right
    // after the render already depend on them; the plot itself is one diagonal stroke with pen 1.
    void show_plot(int32_t client_width, int32_t client_height, bool fit) {
        state.settings.fit_to_window = fit ? 1 : 0;
        state.display.client_width = client_width;
        state.display.client_height = client_height;
        ASSERT_EQ(render_plot(display_context(state), "SP1;PU100,100;PD200,200;", {}), 0);
    }

    // Paints with the stored fit flag and the first pen colour, returning every drawing call as
    // text in order.
    Calls paint() {
        test::RecordingContext dc;
        paint_display(state.display, state.settings.fit_to_window != 0, state.plot.pen_colours[0], dc);
        return dc.calls;
    }
};

TEST_F(DisplayFixture, FitModeKeepsTheProportions) {
    show_plot(640, 480, true);
    const Calls calls = paint();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "map_mode 8");
    // A client 480 high fixes the scale for the 7750 x 10500 frame: 480 * 7750 / 10500 = 354.3,
    // cut to 354 wide.
    EXPECT_EQ(calls[1], "window_ext 7750,10500");
    EXPECT_EQ(calls[2], "viewport_ext 354,480");
    // The frame line along the right and bottom edges of the picture.
    EXPECT_EQ(Calls(calls.end() - 3, calls.end()), (Calls{"move_to 7728,0", "line_to 7728,10478", "line_to 0,10478"}));

    state.display.client_width = 400;
    state.display.client_height = 1000;
    // Now the width limits instead: 400 * 10500 / 7750 = 541.9, cut to 541 high.
    EXPECT_EQ(paint()[2], "viewport_ext 400,541");
}

TEST_F(DisplayFixture, FixedModeScrollsWithinTheView) {
    show_plot(800, 600, false);
    // Each maximum is view size minus client size: 1280 - 800 = 480 and 1734 - 600 = 1134.
    EXPECT_EQ(state.display.h_scroll_max, 480);
    EXPECT_EQ(state.display.v_scroll_max, 1134);
    EXPECT_EQ(paint()[2], "viewport_ext 1280,1734");

    state.display.h_scroll = 640;  // beyond the range: clamped
    update_scroll_ranges(state.display, false);
    EXPECT_EQ(state.display.h_scroll, 480);
    // In fit mode there is nothing to scroll, so both ranges and the position fall to zero.
    update_scroll_ranges(state.display, true);
    EXPECT_EQ(state.display.h_scroll_max, 0);
    EXPECT_EQ(state.display.v_scroll_max, 0);
    EXPECT_EQ(state.display.h_scroll, 0);
}

TEST_F(DisplayFixture, PlotPageHasItsFrameAndLogoBand) {
    LogoBand seen;
    int calls = 0;
    state.settings.logo_enabled = 1;
    set_field_text(state.settings.logo_path, "/tmp/logo.bmp");
    const auto logo = [&](DrawContext&, const LogoBand& band) {
        seen = band;
        ++calls;
        return 0;
    };
    ASSERT_EQ(render_plot(display_context(state), "SP1;PD;", logo), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen.left, 130);
    EXPECT_EQ(seen.width, 7750);
    EXPECT_EQ(seen.height, 560);
    EXPECT_EQ(seen.logo_path, "/tmp/logo.bmp");
    EXPECT_TRUE(seen.use_user_logo);
    EXPECT_FALSE(seen.use_builtin_logo);

    EXPECT_EQ(state.display.frame_width, 7750);
    EXPECT_EQ(state.display.frame_height, 10500);
    EXPECT_EQ(state.display.view_width, 1280);
    EXPECT_EQ(state.display.view_height, 1734);
    const std::optional<EmfHeader> header = read_emf_header(state.display.metafile);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame.right, 205053);  // 7750 pixels at 96 dpi in 0.01 mm, rounded up
    EXPECT_EQ(header->frame.bottom, 277813);
}

TEST_F(DisplayFixture, TextWithoutCommandsLeavesNoMetafile) {
    int logos = 0;
    // Digits with no commands return 3 with one corrupt-data message and no metafile, and the logo
    // callback never runs; empty text returns 3 as well.
    EXPECT_EQ(render_plot(display_context(state), "12 34", [&](DrawContext&, const LogoBand&) { return ++logos; }), 3);
    EXPECT_FALSE(has_display_metafile(state.display));
    EXPECT_EQ(logos, 0);
    EXPECT_EQ(host.messages, Calls{"HPGL Data is Corrupt"});
    EXPECT_EQ(render_plot(display_context(state), "", {}), 3);
    EXPECT_TRUE(paint().empty());
}

TEST_F(DisplayFixture, CloseWithoutRecordingKeepsTheMetafile) {
    show_plot(640, 480, true);
    const std::vector<uint8_t> before = state.display.metafile;
    EXPECT_TRUE(close_display_metafile(display_context(state)));
    EXPECT_EQ(state.display.metafile, before);
    delete_display_metafile(state.display);
    // After the delete there is nothing to close, and the frame size reads zero.
    EXPECT_FALSE(close_display_metafile(display_context(state)));
    EXPECT_EQ(state.display.frame_width, 0);
}

TEST_F(DisplayFixture, RecordingStartsWithTheDescribedState) {
    // A recording opened and closed with nothing drawn still holds its starting pen, text settings
    // and the final deselect and delete, which the player replays below.
    DrawContext* dc = create_display_metafile(display_context(state), 100, 200, 100, 200);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(state.plot.page_height, 200);
    close_display_metafile(display_context(state));
    test::RecordingContext played;
    ASSERT_EQ(play_emf(state.display.metafile, played, {0, 0, 100, 200}), EmfStatus::ok);
    // The one-pixel pen is recorded cosmetic, width 0.
    EXPECT_EQ(played.calls, (Calls{"create_pen 1 style=0 width=0 colour=0,0,0", "select 1", "text_align 0",
                                   "bk_mode 1", "text_colour 0,0,0", "select stock7", "delete 1"}));
}

TEST_F(DisplayFixture, SamePlotTwiceGivesTheSameBytes) {
    const char* text = "IN;SP2;PU1000,1000;PD2000,2000;SP5;LBHello\x03SC0,10,0,10;CI1;";
    ASSERT_EQ(render_plot(display_context(state), text, {}), 0);
    const std::vector<uint8_t> first = state.display.metafile;
    // A different plot rendered in between must leave nothing behind that changes the bytes of the
    // repeated one.
    ASSERT_EQ(render_plot(display_context(state), "IN;SP3;DI0,1;SI1,1;LT2;PU1,1;", {}), 0);
    ASSERT_EQ(render_plot(display_context(state), text, {}), 0);
    EXPECT_EQ(state.display.metafile, first);
}

}  // namespace
}  // namespace quelix
