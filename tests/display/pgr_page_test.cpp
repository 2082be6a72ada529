// The printer-graphics page layout and the logo band.
#include "core/headless_host.h"
#include "program/program_state.h"
#include "image/bmp_fixture.h"
#include "image/dib.h"
#include "display/logo.h"
#include "display/pgr_page.h"
#include "display/display_metafile.h"
#include "support/recording_context.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace quelix {
namespace {

std::vector<uint8_t> bitmap_of(int32_t width, int32_t height) {
    return test::make_bitmap(width, height, 4, 2, [](int32_t x, int32_t y) { return static_cast<uint32_t>((x + y) % 2); });
}

class PgrPageTest : public ::testing::Test {
protected:
    PgrLayout draw(std::string header, int32_t width = 400, int32_t height = 300) {
        state.pgr_header_text = std::move(header);
        return draw_pgr_page(display_context(state), state.text_view, state.pgr_header_text, bitmap_of(width, height),
                             logo_painter(state.host, state.settings));
    }

    HeadlessHost host;
    ProgramState state{host};
};

TEST_F(PgrPageTest, BuiltInLogoTitleBlockAndBody) {
    const PgrLayout layout = draw("MODEL 1\r\n\r\nLINE A\r\nLINE B\r\n");
    ASSERT_TRUE(has_display_metafile(state.display));
    EXPECT_EQ(state.display.frame_width, 8960);
    EXPECT_EQ(state.display.frame_height, 12140);
    EXPECT_EQ(state.display.view_width, 1280);
    EXPECT_EQ(state.display.view_height, 1734);
    // 2550 x 200 fills the height of the 8960 x 640 box: 8160 x 640.
    EXPECT_EQ(layout.logo_height, 640);
    EXPECT_EQ(layout.title_top, 841);
    // One title line, then a title line step of gap.
    EXPECT_EQ(layout.body_top, 841 + 201 + 201);
    EXPECT_EQ(layout.body_font.character_width, 112);
    EXPECT_EQ(layout.image.y, layout.body_top + 2 * 168 + 168);
    EXPECT_TRUE(host.messages.empty());

    // Without a blank line there is no title block: the body starts one
    // title step below where the title would have been.
    EXPECT_EQ(draw("LINE A\r\nLINE B\r\n").body_top, 841 + 201);
}

TEST_F(PgrPageTest, BodyCharactersShrinkForLinesOver80) {
    struct Case {
        int32_t longest, width, step;
    } const cases[] = {{80, 112, 168}, {81, 107, 192}};
    for (const Case& c : cases) {
        const PgrLayout layout = draw("T\r\n\r\n" + std::string(static_cast<std::size_t>(c.longest), 'x') + "\r\n");
        EXPECT_EQ(layout.body_font.character_width, c.width) << c.longest;
        EXPECT_EQ(layout.body_font.line_step, c.step) << c.longest;
    }
    // 1.8 in single precision: a width of 50 steps 89, not 90.
    EXPECT_EQ(pgr_body_font(177).character_width, 50);
    EXPECT_EQ(pgr_body_font(177).line_step, 89);
}

TEST_F(PgrPageTest, BitmapFillsTheWidthOrTheHeightLeft) {
    // Wide and short: the page's width, one unit less as drawn.
    PgrLayout layout = draw("", 1000, 100);
    EXPECT_EQ(layout.image.x, 0);
    EXPECT_EQ(layout.image.width, 8960 - 1);
    EXPECT_EQ(layout.image.height, 896 - 1);
    // Tall and narrow: the room under the text.
    layout = draw("", 100, 1000);
    const int32_t room = 12140 - layout.image.y;
    EXPECT_EQ(layout.image.height, room - 1);
    EXPECT_NEAR(layout.image.width, room / 10 - 1, 1);
}

TEST_F(PgrPageTest, CorruptUserLogoLeavesNoBand) {
    const test::TempDir dir;
    test::write_file(dir / "logo.bmp", std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
    set_field_text(state.settings.logo_path, (dir / "logo.bmp").string());
    state.settings.logo_enabled = 1;
    const PgrLayout layout = draw("T\r\n\r\nB\r\n");
    EXPECT_EQ(layout.logo_height, 0);
    EXPECT_EQ(layout.title_top, 201);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Logo is corrupt"});
}

TEST_F(PgrPageTest, UnusableBitmapDrawsNothing) {
    state.pgr_header_text = "T";
    draw_pgr_page(display_context(state), state.text_view, state.pgr_header_text, std::vector<uint8_t>(60, 0x42),
                  logo_painter(state.host, state.settings));
    EXPECT_FALSE(has_display_metafile(state.display));
}

TEST(PgrHeaderTest, TitleBlockEndsAtTheFirstBlankLine) {
    PgrHeaderParts parts = split_pgr_header_text("ONE\r\n\r\nTWO\r\nTHREE\r\n\r\nFOUR");
    EXPECT_EQ(parts.title, "ONE");
    EXPECT_EQ(parts.body, "TWO\r\nTHREE\r\n\r\nFOUR");
    parts = split_pgr_header_text("ONE\r\nTWO");
    EXPECT_EQ(parts.title, "");
    EXPECT_EQ(parts.body, "ONE\r\nTWO");
    // A title that does not fit the 128-byte work buffer is cut.
    const std::string long_title = std::string(200, 't') + "\r\n\r\nB";
    parts = split_pgr_header_text(long_title);
    EXPECT_EQ(parts.title.size(), kPgrTitleMax);
    EXPECT_EQ(parts.body, "B");
}

class LogoTest : public ::testing::Test {
protected:
    // The stretched size of the one image drawn, or "" when none was.
    std::string drawn_size() const {
        const auto calls = dc.calls_starting("stretch_dib");
        if (calls.size() != 1) return "";
        const std::string& c = calls[0];
        const std::size_t at = c.find(' ', c.find(' ') + 1) + 1;
        return c.substr(at, c.find(' ', at) - at);
    }

    int32_t draw(LogoBand band, uint16_t scheme = kSchemeColourOnWhite) {
        return draw_logo(host, scheme, dc, band);
    }

    HeadlessHost host;
    test::RecordingContext dc;
    test::TempDir dir;
};

TEST_F(LogoTest, BuiltInLogosFitThePageBands) {
    EXPECT_EQ(draw({130, 0, 8960, 640, "", false, true}), 640);
    EXPECT_EQ(drawn_size(), "8160x640");
    dc.calls.clear();
    EXPECT_EQ(draw({130, 0, 7750, 560, "", false, true}), 560);
    EXPECT_EQ(drawn_size(), "7140x560");
    EXPECT_EQ(dc.count("fill_rect"), 1u);
    EXPECT_TRUE(host.messages.empty());

    // Both are 2550 x 200, 4-bit, stored RLE4; black on white has its own.
    for (const uint16_t scheme : {kSchemeBlackOnWhite, kSchemeColourOnWhite, kSchemeTrueColour}) {
        const DibInfo info = parse_dib(builtin_logo(scheme));
        ASSERT_EQ(info.invalid, 0);
        EXPECT_EQ(info.width, 2550);
        EXPECT_EQ(info.height, 200);
        EXPECT_EQ(info.bit_count, 4);
        EXPECT_EQ(info.compression, kBiRle4);
    }
    EXPECT_NE(builtin_logo(kSchemeBlackOnWhite).data(), builtin_logo(kSchemeColourOnWhite).data());
    EXPECT_EQ(builtin_logo(kSchemeTrueColour).data(), builtin_logo(kSchemeColourOnWhite).data());
}

TEST_F(LogoTest, UserLogoKeepsItsProportions) {
    struct Case {
        int32_t width, height;
        const char* drawn;
        int32_t result;
    } const cases[] = {{400, 100, "2560x640", 640}, {1000, 10, "8960x89", 89}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawn);
        dc.calls.clear();
        test::write_file(dir / "logo.bmp", bitmap_of(c.width, c.height));
        EXPECT_EQ(draw({130, 0, 8960, 640, (dir / "logo.bmp").string(), true, true}), c.result);
        EXPECT_EQ(drawn_size(), c.drawn);
    }
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(LogoTest, UnreadableOrCorruptUserLogo) {
    const std::string missing = (dir / "missing.bmp").string();
    // Missing: reported, then the built-in logo when the band wants it.
    EXPECT_EQ(draw({130, 0, 8960, 640, missing, true, true}), 640);
    EXPECT_EQ(drawn_size(), "8160x640");
    dc.calls.clear();
    EXPECT_EQ(draw({130, 0, 8960, 640, missing, true, false}), 0);
    EXPECT_TRUE(dc.calls.empty());
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0], "Can't open logo file " + missing);

    // A file that is no bitmap: no logo at all and the box left alone.
    host.messages.clear();
    test::write_file(dir / "logo.bmp", std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0});
    EXPECT_EQ(draw({130, 0, 8960, 640, (dir / "logo.bmp").string(), true, true}), 0);
    EXPECT_TRUE(dc.calls.empty());
    EXPECT_EQ(host.messages, std::vector<std::string>{"Logo is corrupt"});

    // The message keeps to 127 characters whatever the path.
    host.messages.clear();
    draw({130, 0, 8960, 640, "/" + std::string(300, 'p'), true, false});
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].size(), 127u);
}

}  // namespace
}  // namespace quelix
