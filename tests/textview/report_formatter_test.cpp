/*
 * Checks how format_report_text turns captured bytes into lines of a TextView or into glyph images
 * drawn on a page, and how format_text_document chooses that formatting from the program state.
 * Table cases cover line splitting, tab expansion, the 140-character raw cut and the 199/200 view
 * limits, markers and stop controls; other tests cover S2p date lines, tabular title blocks and
 * page headers, old-family page marks and arbitrary bytes. The `format` helper sends output only
 * to a fresh view and returns its lines.
 */
#include "textview/report_formatter.h"

#include "core/headless_host.h"
#include "program/program_state.h"
#include "support/recording_context.h"
#include "text_view_support.h"
#include "textview/text_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quelix {
namespace {

using test::as_bytes;
using test::view_lines;
using Lines = std::vector<std::string>;

// Only to_view is set, so nothing is drawn and the measures left in output are discarded.
Lines format(uint16_t type, std::string_view text, bool old_family = false) {
    TextView view;
    ReportOutput output;
    output.to_view = true;
    format_report_text(view, output, type, as_bytes(text), old_family);
    return view_lines(view);
}

std::string blanks(std::size_t n) { return std::string(n, ' '); }

TEST(ReportFormatter, SplitsExpandsAndCutsLines) {
    struct Case {
        const char* name;
        std::string input;
        Lines expected;
    };
    // 300 characters with B and D at positions 140 and 280: the expected lines show raw text cut
    // every 140 characters, with no blank added at a cut.
    const std::string x300 = std::string(139, 'a') + "B" + std::string(139, 'c') + "D" + std::string(20, 'e');
    const Case cases[] = {
        {"tabs 8 then 4", "A\tB\tC", {"A" + blanks(7) + "B" + blanks(6) + "C"}},
        {"tab near a stop moves on", "abcdef\tg", {"abcdef" + blanks(10) + "g"}},
        {"line ends keep a blank, the last does not", "ab\r\ncd\r\n", {"ab ", "cd"}},
        {"lone CR and LF", "ab\rcd\nef\r", {"ab ", "cd ", "ef"}},
        {"empty lines vanish", "a\r\n\r\n\r\n\tb\n", {"a ", blanks(8) + "b"}},
        {"300 characters", x300,
         {std::string(139, 'a') + "B", std::string(139, 'c') + "D", std::string(20, 'e')}},
        {"line end within 139 wins over the cut", std::string(138, 'a') + "\r\nb", {std::string(138, 'a') + " ", "b"}},
        {"line end as 140th character", std::string(139, 'a') + "\r\n\r\nb", {std::string(139, 'a') + " ", "b"}},
        {"form feeds", "\fa\f\fb\f", {"a ", "b "}},
        {"marker ##3 skipped", "##3\r\nhello", {"hello"}},
        {"markers ##1 ##2 with controls", "##1\x01##2\nhi", {"hi"}},
        {"##X is text", "##X line\nnext", {"##X line ", "next"}},
        {"ESC E stops", "one\r\n\x1b" "Etwo", {"one "}},
        {"CAN stops", "one\r\n\x18two", {"one "}},
        {"trailing ESC is skipped", "one\r\n\x1b", {"one "}},
        {"NUL ends the line's text", std::string("ab\0cd\nef", 8), {"ab", "ef"}},
        {"controls inside a line stay", "a\x01" "b", {"a\x01" "b"}},
        {"expanded line cut at 199 in the view", "x" + std::string(70, '\t') + "y", {"x" + blanks(198)}},
        {"empty text", "", {}},
        {"only a line end", "\r\n", {}},
    };
    // Every case is formatted as a service log; the case name goes into the failure message.
    for (const Case& c : cases) EXPECT_EQ(format(kCaptureServiceLog, c.input), c.expected) << c.name;
}

TEST(ReportFormatter, ExpandedLinesStopAt200Characters) {
    // Tabs alone expand far beyond the raw cut; the measure sees 200.
    TextView view;
    ReportOutput output;
    format_report_text(view, output, kCaptureServiceLog, as_bytes(std::string(70, '\t')));
    EXPECT_EQ(output.longest_line, 200);
    EXPECT_EQ(view.line_count(), 0);  // measuring only
}

TEST(ReportFormatter, PageOutputDrawsGlyphLinesAndAdvances) {
    test::RecordingContext page;
    TextView view;
    ReportOutput output;
    output.to_page = true;
    output.page = &page;
    output.x = 50;
    output.y = 100;
    output.character_width = 12;
    output.line_step = 20;
    format_report_text(view, output, kCapturePrinterGraphics, as_bytes("HEADER ONE\r\nlonger header line two\r\n"));
    const std::vector<std::string> drawn = page.calls_starting("stretch_dib");
    ASSERT_EQ(drawn.size(), 2u);
    // Worked: "HEADER ONE" plus its line-end blank is 11 characters, 11 x 12 = 132 wide; the last
    // line gets no blank, 22 x 12 = 264; each line is line_step 20 tall and moves y from 100 to
    // 120 to 140.
    EXPECT_TRUE(drawn[0].starts_with("stretch_dib 50,100 132x20")) << drawn[0];
    EXPECT_TRUE(drawn[1].starts_with("stretch_dib 50,120 264x20")) << drawn[1];
    EXPECT_EQ(output.y, 140);
    EXPECT_EQ(output.longest_line, 22);
    EXPECT_EQ(view.line_count(), 0);
}

TEST(ReportFormatter, S2pDateLineIsPaddedAndNumbered) {
    const Lines lines = format(kCaptureS2p,
                               "! DATE  03/14/2024  09:26\r\n! CORRECTED  DATA\r\n# GHz   S   MA   R 50.00\r\n");
    ASSERT_EQ(lines.size(), 3u);
    // Worked: the date line is 25 characters plus its line-end blank, 26, then blanks up to column
    // 64 and "PAGE 1", 70 characters in all.
    EXPECT_EQ(lines[0], "! DATE  03/14/2024  09:26 " + blanks(64 - 26) + "PAGE 1");
    EXPECT_EQ(lines[1], "! CORRECTED  DATA ");
    // Not a rule for other documents.
    EXPECT_EQ(format(kCaptureServiceLog, "! DATE  x"), Lines{"! DATE  x"});
}

// Tabular text of a family-3 analyser: two pages, the first with a repeated
// header for a second trace.
constexpr std::string_view kNewFamilyTable =
    "##3\r\n"
    "XYZ123   SN 0815   03/14/2024\r\n"
    "MODEL XYZ123   START 0.040000 GHz   STOP 20.000000 GHz     Page 1\r\n"
    "DELAY APERTURE 1.000 %\r\n"
    "PNT   FREQUENCY      S11 LOG MAG\r\n"
    "#     GHz            dB\r\n"
    "1     0.040000       -20.30\r\n"
    "MODEL XYZ123   START 0.040000 GHz   STOP 20.000000 GHz     Page 1\r\n"
    "DELAY APERTURE 1.000 %\r\n"
    "PNT   FREQUENCY      S21 LOG MAG\r\n"
    "#     GHz            dB\r\n"
    "1     0.040000       -0.51\r\n"
    "\f"
    "XYZ123   SN 0815   03/14/2024\r\n"
    "MODEL XYZ123   START 0.040000 GHz   STOP 20.000000 GHz     Page 2\r\n"
    "2     10.020000      -18.10\r\n";

TEST(ReportFormatter, TabularTitleBlocksAndRepeatedHeaders) {
    const Lines expected = {
        "VNA:  XYZ123",
        "",
        "MODEL XYZ123   START 0.040000 GHz   STOP 20.000000 GHz        PAGE 1",
        "DELAY APERTURE 1.000 % ",
        "PNT   FREQUENCY      S11 LOG MAG ",
        "#     GHz            dB ",
        "1     0.040000       -20.30 ",
        "1     0.040000       -0.51 ",
        "",
        "VNA:  XYZ123",
        "",
        "MODEL XYZ123   START 0.040000 GHz   STOP 20.000000 GHz",
        "2     10.020000      -18.10",
    };
    TextView view;
    ReportOutput output;
    output.to_view = true;
    output.line_step = 10;
    format_report_text(view, output, kCaptureTabular, as_bytes(kNewFamilyTable));
    // Within page 1 the second MODEL, DELAY, PNT and # lines are hidden and only the second
    // trace's data row stays; "Page 1" becomes "PAGE 1" further right, the form feed gives an
    // empty line and a new title block, and page 2's MODEL line loses its page number.
    EXPECT_EQ(view_lines(view), expected);
    // Title blocks advance y (two steps, then three with the separator);
    // lines that go to the view do not.
    EXPECT_EQ(output.y, 50);
}

TEST(ReportFormatter, TabularTitleDefaultsWhenTheFirstLineHasNoWord) {
    // Without a blank (or starting with one) the line names no title.
    EXPECT_EQ(format(kCaptureTabular, "##3\n" + std::string(150, 'A')),
              (Lines{std::string(140, 'A'), std::string(10, 'A')}));
    EXPECT_EQ(format(kCaptureTabular, "##3\n  indented\nnext\n"), (Lines{"  indented ", "next"}));
    // The first 140 characters come out as text, and the title block is taken from the rest of
    // that line without its last word.
    EXPECT_EQ(format(kCaptureTabular, "##3\n" + std::string(140, 'A') + "KORVANE NETWORK ANALYZER 2\nrow"),
              (Lines{std::string(140, 'A'), "VNA:  KORVANE NETWORK ANALYZER", "", "row"}));
}

TEST(ReportFormatter, OldFamilyTitleComesWithPageMarks) {
    const std::string text =
        "HP-LIKE TITLE\r\n"
        "\x1b*rB\r\nMODEL 8720   Page 1\r\n"
        "data 1\r\n"
        "\x1b" "3MODEL 8720   Page 2\r\n"
        "data 2\r\n";
    const Lines expected = {
        "HP-LIKE TITLE ",
        "VNA:  590 NETWORK ANALYZER",
        "",
        "MODEL 8720        PAGE 1",
        "data 1 ",
        "",
        "VNA:  590 NETWORK ANALYZER",
        "",
        "MODEL 8720",
        "data 2",
    };
    // The first line stays as text and the title is the fixed "590 NETWORK ANALYZER"; each page
    // mark starts a title block, the second after an empty line, and only page 1's MODEL line
    // keeps its number, as "PAGE 1".
    EXPECT_EQ(format(kCaptureTabular, text, true), expected);
}

TEST(ReportFormatter, DocumentDecidesTheFamilyFromMarkerAndAnalyser) {
    struct Case {
        const char* name;
        uint16_t family;
        std::string_view text;
        std::string first_line;
    };
    const Case cases[] = {
        {"marked", 1, "##3\nXYZ123 A\nrow\n", "VNA:  XYZ123"},
        {"family 3 unmarked", 3, "XYZ123 A\nrow\n", "VNA:  XYZ123"},
        {"old family", 2, "XYZ123 A\nrow\n", "XYZ123 A "},
    };
    for (const Case& c : cases) {
        HeadlessHost host;
        ProgramState state(host);
        state.settings.capture_type = kCaptureTabular;
        state.identity.model_family = c.family;
        // format_text_document reads capture_type and model_family from the state: the "##3"
        // marker or family 3 give the family-3 title, while family 2 without a marker keeps the
        // first line as text.
        format_text_document(text_context(state), as_bytes(c.text));
        ASSERT_GT(state.text_view.line_count(), 0) << c.name;
        EXPECT_EQ(state.text_view.line(0).view(), c.first_line) << c.name;
    }
}

TEST(ReportFormatter, ArbitraryBytesStayWithinLimits) {
    std::string text;
    // 7919 is odd, so i * 7919 mod 256 runs through every byte value once per 256 steps, control
    // bytes included.
    for (int i = 0; i < 5000; ++i) text.push_back(static_cast<char>((i * 7919) % 256));
    for (uint16_t type : {kCaptureTabular, kCaptureS2p, kCaptureServiceLog}) {
        TextView view;
        ReportOutput output;
        output.to_view = true;
        format_report_text(view, output, type, as_bytes(text));
        EXPECT_LE(output.longest_line, 200);
        // View lines are held to 199 characters while the measure may reach 200.
        for (int i = 0; i < view.line_count(); ++i) EXPECT_LE(view.line(i).length, 199);
    }
}

}  // namespace
}  // namespace quelix
