/*
 * Checks the text export path: export_text to the clipboard or a file in Text and Excel formats,
 * the per-line convert_line conversion behind Excel format with strip_escapes and
 * format_scientific, and the copy dialog's format memory. ExportFixture fills a ProgramState's
 * text view directly and reads exports back from the HeadlessHost clipboard, while convert_all
 * feeds lines to convert_line with one ExportState, as a whole export does, so column titles
 * change how later rows convert. Failures show up in the host's messages, beeps and cursor.
 */
#include "textview/text_export.h"

#include "core/headless_host.h"
#include "program/program_state.h"
#include "program/text_copy.h"
#include "support/temp_dir.h"
#include "text_view_support.h"
#include "textview/line_conversion.h"
#include "textview/report_formatter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quelix {
namespace {

using Lines = std::vector<std::string>;

struct ExportFixture {
    // Family 1 by default, so tabular tests without a family argument get the unit conversion of
    // families before 3.
    explicit ExportFixture(uint16_t type, uint16_t family = 1) {
        state.settings.capture_type = type;
        state.identity.model_family = family;
    }
    void show(const Lines& lines) {
        // Lines go in as black text with a line break each, skipping the formatter, so the view
        // holds exactly these lines.
        for (const std::string& line : lines) {
            state.text_view.put_text(kTextBlack, line);
            state.text_view.new_line();
        }
    }
    // The clipboard export in `format`; checks the length returned.
    std::string copy(uint16_t format) {
        const int32_t length = export_text(text_context(state), nullptr, format, state.settings.capture_type);
        EXPECT_EQ(host.clipboard_texts.size(), 1u);
        // Keeps back() from running on an empty list; the EXPECT above has already reported the
        // failure.
        if (host.clipboard_texts.empty()) return {};
        EXPECT_EQ(length, static_cast<int32_t>(host.clipboard_texts.back().size()));
        return host.clipboard_texts.back();
    }
    HeadlessHost host;
    ProgramState state{host};
};

// Excel Format of one document: every line converted in order.
Lines convert_all(uint16_t type, const Lines& lines, uint16_t family = 1) {
    ExportState state = start_export_state(type);
    Lines out;
    std::string converted;
    for (const std::string& line : lines) {
        // Only lines for which convert_line returns a positive length are kept, so titles and
        // prose the conversion drops vanish from the result.
        if (convert_line(line, converted, type, family, state) > 0) out.push_back(converted);
    }
    return out;
}

TEST(TextExport, TextFormatKeepsLinesWithCrLf) {
    ExportFixture f(kCaptureServiceLog);
    f.show({"A", "\x1b" "E", "B"});
    // The ESC E line gives nothing and is left out; every kept line ends in CR LF.
    EXPECT_EQ(f.copy(kCopyText), "A\r\nB\r\n");
    EXPECT_TRUE(f.host.messages.empty());
}

TEST(TextExport, EmptyDocumentGivesEmptyText) {
    for (uint16_t format : {kCopyText, kCopyExcel}) {
        ExportFixture f(kCaptureTabular);
        EXPECT_EQ(f.copy(format), "");
    }
}

TEST(TextExport, StripEscapes) {
    struct Case {
        std::string in;
        std::string out;
    };
    // An ESC removes itself and the character after it, so two ESCs vanish together, and an ESC
    // with nothing after it becomes one blank; the return value is the output length, and the
    // "junk" start shows the output is replaced.
    for (const Case& c : {Case{"a\x1bXb", "ab"}, Case{"ab\x1b", "ab "}, Case{"\x1b\x1b", ""},
                          Case{"\x1b\x1b\x1b", " "}, Case{"plain", "plain"}}) {
        std::string out = "junk";
        EXPECT_EQ(strip_escapes(c.in, out), c.out.size());
        EXPECT_EQ(out, c.out);
    }
}

TEST(TextExport, ScientificFormHasThreeExponentDigits) {
    struct Case {
        double value;
        const char* text;
    };
    for (const Case c : {Case{1.25, "1.250000e+000"}, Case{0.0, "0.000000e+000"}, Case{-20.3, "-2.030000e+001"},
                         Case{1e-100, "1.000000e-100"}, Case{2.5e300, "2.500000e+300"},
                         Case{123456789.0, "1.234568e+008"}}) {
        // The exponent always has a sign and three digits, the mantissa six decimals: 123456789
        // rounds to 1.234568e+008.
        EXPECT_EQ(format_scientific(c.value), c.text);
    }
}

TEST(TextExport, ServiceLogBlanksBecomeTabs) {
    const Lines out = convert_all(kCaptureServiceLog, {
        "ERR 12   disk   full  ",
        "  two leading",
        "     five leading",
        "   ",
        "single",
    });
    // Runs of blanks become one tab and trailing blanks go: two leading blanks vanish while five
    // leave one leading tab, and an all-blank line is dropped.
    EXPECT_EQ(out, (Lines{"ERR\t12\tdisk\tfull", "two\tleading", "\tfive\tleading", "single"}));
}

TEST(TextExport, TabularDistanceTable) {
    const Lines out = convert_all(kCaptureTabular, {
        "VNA:  XYZ123",
        "MODEL XYZ123        PAGE 1",
        "PNT   DISTANCE    S11 LOG MAG",
        "#     (m)         dB",
        "1     12.5  mm    -20.3",
        "2     7",
        "3     25.0",
        "4     1.5 m",
        "VNA:  XYZ123",
        "MODEL XYZ123",
        "5     99 mm  -1",
        "PNT   DISTANCE    S11",
        "6     1 km   -2",
    });
    // Only rows after a PNT line are kept, so the title lines and row 5 under the repeated title
    // block drop out; the # line gains a "cm" cell and distances become cm: 12.5 mm gives 1.25,
    // 1.5 m gives 150, a bare 7 stays 7.
    EXPECT_EQ(out, (Lines{
                       "PNT\tDISTANCE\tS11\tLOG\tMAG",
                       "#\tcm\t(m)\tdB",
                       "1\t1.250000e+000\t-20.3",
                       "2\t7.000000e+000",
                       "3\t2.500000e+001",
                       "4\t1.500000e+002",
                       "PNT\tDISTANCE\tS11",
                       "6\t1.000000e+005\t-2",
                   }));
    // A data line made of a single word stays as it is.
    EXPECT_EQ(convert_all(kCaptureTabular, {"PNT DISTANCE", "42"}), (Lines{"PNT\tDISTANCE", "42"}));
}

TEST(TextExport, TimeColumnTitleGetsNanoseconds) {
    const Lines out = convert_all(kCaptureTabular, {"PNT  TIME  S21", "#  TIME  dB", "1  2.5 ps  -3"});
    // A TIME column gets an "ns" cell on its # line and values in ns: 2.5 ps gives 0.0025.
    EXPECT_EQ(out, (Lines{"PNT\tTIME\tS21", "#\tns\tTIME\tdB", "1\t2.500000e-003\t-3"}));
}

TEST(TextExport, OnlyExactUnitWordsAreConvertedAndSkipped) {
    struct Case {
        const char* unit;
        const char* result;
    };
    // The value 2 shows each factor: mm 0.1, cm and ns 1, m 100, us 1000, km 100000, ms 1e6, s
    // 1e9, ps 0.001; a recognised unit word leaves no cell.
    const Case cases[] = {
        {"cm", "1\t2.000000e+000\t3"}, {"mm", "1\t2.000000e-001\t3"}, {"km", "1\t2.000000e+005\t3"},
        {"ns", "1\t2.000000e+000\t3"}, {"ps", "1\t2.000000e-003\t3"}, {"us", "1\t2.000000e+003\t3"},
        {"ms", "1\t2.000000e+006\t3"}, {"m", "1\t2.000000e+002\t3"},  {"s", "1\t2.000000e+009\t3"},
        // Any other word keeps every character, as a cell of its own, and the value its factor 1.
        {"mil", "1\t2.000000e+000\tmil\t3"}, {"ft", "1\t2.000000e+000\tft\t3"},
        {"GHz", "1\t2.000000e+000\tGHz\t3"}, {"x", "1\t2.000000e+000\tx\t3"},
        {"-11.603", "1\t2.000000e+000\t-11.603\t3"}, {"msec", "1\t2.000000e+000\tmsec\t3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        const Lines out = convert_all(kCaptureTabular, {"PNT DISTANCE", std::string("1 2 ") + c.unit + " 3"});
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[1], c.result);
    }
    // Two values side by side stay two cells.
    EXPECT_EQ(convert_all(kCaptureTabular, {"PNT DISTANCE", "2  -47.217  -11.603"}),
              (Lines{"PNT\tDISTANCE", "2\t-4.721700e+001\t-11.603"}));
    // An unknown word that ends the line is kept too.
    EXPECT_EQ(convert_all(kCaptureTabular, {"PNT TIME", "2 5 sec"}), (Lines{"PNT\tTIME", "2\t5.000000e+000\tsec"}));
    // Values that are not numbers read as 0; a trailing unit ends the line.
    EXPECT_EQ(convert_all(kCaptureTabular, {"PNT TIME", "1 n/a", "2 +4e2 ns", "3 -.5e-3us"}),
              (Lines{"PNT\tTIME", "1\t0.000000e+000", "2\t4.000000e+002", "3\t-5.000000e-004"}));
}

TEST(TextExport, FrequencyTableAfterDistanceTableKeepsItsValues) {
    const Lines out = convert_all(kCaptureTabular,
                                  {"PNT DISTANCE", "1 12.5 mm", "PNT FREQUENCY", "#  GHz", "1 1.000 GHz -20"});
    // A FREQUENCY header ends the distance conversion, so the GHz value and its unit stay as
    // separate unchanged cells.
    EXPECT_EQ(out, (Lines{"PNT\tDISTANCE", "1\t1.250000e+000", "PNT\tFREQUENCY", "#\tGHz", "1\t1.000\tGHz\t-20"}));
}

TEST(TextExport, Family3HasPowerHeadersAndNoUnits) {
    const Lines out = convert_all(kCaptureTabular,
                                  {"prose", "POWER  SWEEP", "1  -10 dBm", "TRACE 2", "x", "PNT DISTANCE", "#  m",
                                   "1  12.5 mm"},
                                  3);
    // For family 3 the prose before the first header and the TRACE section are dropped, POWER
    // opens a section as PNT does, and values keep their units with no cm cell added.
    EXPECT_EQ(out, (Lines{"POWER\tSWEEP", "1\t-10\tdBm", "PNT\tDISTANCE", "#\tm", "1\t12.5\tmm"}));
    // For older families "POWER" is prose.
    EXPECT_EQ(convert_all(kCaptureTabular, {"POWER  SWEEP", "1 2"}), Lines{});
}

TEST(TextExport, S2pCommentLines) {
    const Lines out = convert_all(kCaptureS2p, {
        "! DATE  03/14/2024  09:26" + std::string(39, ' ') + "PAGE 1",
        "!     FREQ        S11M         S11A",
        "# GHz   S   MA   R 50.00",
        "   0.040000000  5.000000E-01  -90.000",
        "!x",
    });
    // Blanks become tabs, but a "!" comment keeps "! " before its first tab, a data row's leading
    // blanks become one leading tab, and "!" with no blank after it stays whole.
    EXPECT_EQ(out, (Lines{
                       "! DATE\t03/14/2024\t09:26\tPAGE\t1",
                       "! \tFREQ\tS11M\tS11A",
                       "# GHz\tS\tMA\tR\t50.00",
                       "\t0.040000000\t5.000000E-01\t-90.000",
                       "!x",
                   }));
}

TEST(TextExport, ExcelFormatRunsOverTheFormattedView) {
    ExportFixture f(kCaptureTabular, 3);
    const std::string_view text =
        "##3\r\nXYZ123  SN 1\r\nMODEL XYZ123  Page 1\r\nPNT  FREQUENCY  S11\r\n#  GHz  dB\r\n1  0.04  -20.3\r\n";
    format_text_document(text_context(f.state), test::as_bytes(text));
    // The formatter's title block and MODEL line are dropped by the conversion, leaving the rows
    // from the PNT line on.
    EXPECT_EQ(f.copy(kCopyExcel), "PNT\tFREQUENCY\tS11\r\n#\tGHz\tdB\r\n1\t0.04\t-20.3\r\n");
}

TEST(TextExport, FileExportAndItsFailures) {
    test::TempDir dir;
    ExportFixture f(kCaptureServiceLog);
    f.show({"a  b", "c"});
    const std::filesystem::path file = dir / "log.tab";
    // "a  b" becomes a, tab, b and CR LF, 5 bytes, and "c" with CR LF adds 3: 8 written, nothing
    // to the clipboard.
    EXPECT_EQ(export_text(text_context(f.state), &file, kCopyExcel, kCaptureServiceLog), 8);
    EXPECT_EQ(test::read_file(file), (std::vector<uint8_t>{'a', '\t', 'b', '\r', '\n', 'c', '\r', '\n'}));
    EXPECT_TRUE(f.host.clipboard_texts.empty());

    const std::filesystem::path missing = dir / "no" / "such.txt";
    // A missing directory makes the write fail: -1, one message and one beep.
    EXPECT_EQ(export_text(text_context(f.state), &missing, kCopyText, kCaptureServiceLog), -1);
    EXPECT_EQ(f.host.messages, Lines{"Disk Error While Saving File"});
    EXPECT_EQ(f.host.beeps, 1);
}

// An export that comes out empty would replace a file with nothing: it is
// refused and the file stays as it was.
TEST(TextExport, NothingToExportLeavesTheFile) {
    // Each case's export yields no lines: tabular rows without a PNT header are dropped, and empty
    // lines and the ESC E line give nothing in Text format.
    const struct {
        const char* name;
        uint16_t type;
        uint16_t format;
        Lines lines;
    } cases[] = {
        {"tabular data without a PNT line", kCaptureTabular, kCopyExcel, {"VNA:  5862A", "MODEL 5862A", "1  2"}},
        {"a log of empty lines", kCaptureServiceLog, kCopyText, {"", "\x1b" "E", ""}},
        {"no lines at all", kCaptureServiceLog, kCopyExcel, {}},
    };
    test::TempDir dir;
    const std::filesystem::path file = dir / "kept.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExportFixture f(c.type);
        f.show(c.lines);
        // The file is rewritten each round so every case starts from the same three bytes.
        test::write_file(file, {'o', 'l', 'd'});
        EXPECT_EQ(export_text(text_context(f.state), &file, c.format, c.type), -1);
        EXPECT_EQ(f.host.messages, Lines{"Nothing to export"});
        EXPECT_EQ(test::read_file(file), (std::vector<uint8_t>{'o', 'l', 'd'}));
    }
}

TEST(TextExport, BusyClipboardIsReported) {
    ExportFixture f(kCaptureServiceLog);
    f.show({"x"});
    f.host.clipboard_available = false;
    f.host.set_wait_cursor();
    // The returned length is still that of the text, "x" plus CR LF = 3, although the clipboard
    // could not be opened.
    EXPECT_EQ(export_text(text_context(f.state), nullptr, kCopyText, kCaptureServiceLog), 3);
    EXPECT_EQ(f.host.messages, Lines{"Can't open clipboard"});
    // No wait cursor is left shown after this failure path.
    EXPECT_FALSE(f.host.wait_cursor_shown());
}

TEST(TextExport, CopyDialogRemembersTheFormat) {
    EXPECT_EQ(text_copy_initial_choice(kCopyText), kCopyText);
    EXPECT_EQ(text_copy_initial_choice(kCopyExcel), kCopyExcel);
    EXPECT_EQ(text_copy_initial_choice(0), kCopyExcel);

    ExportFixture f(kCaptureServiceLog);
    f.show({"a  b"});
    // Excel format turns the two blanks into one tab, 5 characters with CR LF, and accepting
    // stores the chosen format.
    EXPECT_EQ(accept_text_copy(f.state, kCopyExcel), 5);
    EXPECT_EQ(f.state.settings.text_copy_format, kCopyExcel);
    EXPECT_EQ(f.host.clipboard_texts.back(), "a\tb\r\n");
    // Neither radio checked: the stored format is used.
    EXPECT_EQ(accept_text_copy(f.state, 0), 5);
    EXPECT_EQ(f.host.clipboard_texts.back(), "a\tb\r\n");
    // Text format keeps both blanks: "a  b" plus CR LF is 6 characters, against 5 for the tab
    // form.
    EXPECT_EQ(accept_text_copy(f.state, kCopyText), 6);
    EXPECT_EQ(f.host.clipboard_texts.back(), "a  b\r\n");
}

}  // namespace
}  // namespace quelix
