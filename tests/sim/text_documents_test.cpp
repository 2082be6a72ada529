// The analyser's text documents as the program's formatter and export see
// them: tabular data, page headers, service logs and the family-3 S2P file.
#include "core/headless_host.h"
#include "program/program_state.h"
#include "engine/engine.h"
#include "textview/report_formatter.h"
#include "textview/text_export.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quelix::sim {
namespace {

using Lines = std::vector<std::string>;

// Expects exactly one block reply. Anything else records a non-fatal failure and returns an empty
// string, so the calling test goes on and fails on its own checks.
std::string block_text(Engine& engine, std::string_view line) {
    std::vector<Reply> replies = engine.respond(line);
    if (replies.size() != 1 || replies[0].kind != Reply::Kind::block) {
        ADD_FAILURE() << "no block for " << line;
        return {};
    }
    return {replies[0].data.begin(), replies[0].data.end()};
}

Model model_of(int family, int points) {
    Model m;
    m.family = family;
    m.points = points;
    return m;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // The search restarts one past each hit, so overlapping matches count: "aa" in "aaa" gives 2.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The text shown by the program for a document of the capture type.
struct Shown {
    // A fresh ProgramState gets the capture type and family, the text is formatted into its text
    // view, and each view line is copied out.
    Shown(uint16_t type, int family, const std::string& text) {
        state.settings.capture_type = type;
        state.identity.model_family = static_cast<uint16_t>(family);
        format_text_document(text_context(state), {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
        for (int i = 0; i < state.text_view.line_count(); ++i) lines.emplace_back(state.text_view.line(i).view());
    }
    std::string excel() {
        export_text(text_context(state), nullptr, kCopyExcel, state.settings.capture_type);
        // The export lands on the headless host's clipboard; the latest entry is taken, or an
        // empty string if nothing was copied.
        return host.clipboard_texts.empty() ? std::string() : host.clipboard_texts.back();
    }
    std::size_t lines_starting(const std::string& prefix) const {
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            // rfind from position 0 matches only at the start, making this a starts-with test.
            return l.rfind(prefix, 0) == 0;
        }));
    }
    // host must be declared before state, because members initialise in declaration order and
    // state is built from host.
    HeadlessHost host;
    ProgramState state{host};
    Lines lines;
};

TEST(SimTextDocuments, TabularDataOfOlderFamiliesHasMarkedPagesAndRepeatedHeaders) {
    const int points = 120;  // the frequency section runs over three printed pages
    Engine engine(model_of(1, points));
    std::string text = block_text(engine, "ODAT");
    // Families 1 and 2 carry no "##3" marker at the start.
    EXPECT_EQ(text.find("##3"), std::string::npos);
    EXPECT_EQ(count(text, "\x1b*"), 3u);  // frequency, distance and time sections
    EXPECT_EQ(text.substr(text.size() - 2), "\x1b" "E");
    EXPECT_GE(count(text, "\f"), 5u);
    // Every printed page header holds one MODEL line, one DELAY APERTURE line and one "\n# " line,
    // so the three counts match page for page.
    EXPECT_EQ(count(text, "MODEL: "), count(text, "DELAY APERTURE"));
    EXPECT_EQ(count(text, "MODEL: "), count(text, "\n# "));
    for (const char* word : {"PNT      FREQUENCY", "PNT      DISTANCE", "PNT      TIME", " mm ", " ns ", " ps ",
                             "\r\n! MARKER", "\r\nTRACE 1:", "GATING: ON"}) {
        EXPECT_NE(text.find(word), std::string::npos) << word;
    }

    Shown shown(kCaptureTabular, 1, text);
    ASSERT_FALSE(shown.lines.empty());
    EXPECT_EQ(shown.lines[0], "VNA:  590 NETWORK ANALYZER");
    // One title block and one model line per section; the repeated
    // headers after form feeds are hidden, the data are all there.
    EXPECT_EQ(shown.lines_starting("VNA:  "), 3u);
    EXPECT_EQ(shown.lines_starting("MODEL"), 3u);
    ASSERT_GT(shown.lines.size(), 2u);
    EXPECT_EQ(shown.lines[1], "");
    EXPECT_EQ(shown.lines[2].substr(0, 6), "MODEL:");
    // The page number sits at the right end of the model line.
    EXPECT_EQ(shown.lines[2].substr(shown.lines[2].size() - 14), "        PAGE 1") << shown.lines[2];
    EXPECT_EQ(shown.lines_starting("PNT"), 3u);
    // Only the last point's row starts with "120 ", so the data survive the header hiding.
    EXPECT_EQ(shown.lines_starting("120 "), 1u);

    // In the spreadsheet form prose goes and distances come out in cm.
    std::string excel = shown.excel();
    EXPECT_EQ(excel.find("MODEL"), std::string::npos);
    EXPECT_EQ(excel.find("MARKER"), std::string::npos);
    // Distance columns are labelled cm and time columns ns; the mm and ps units of the printed
    // text are gone.
    EXPECT_NE(excel.find("PNT\tDISTANCE\tS11\tMAG\r\n#\tcm\t(dB)\r\n"), std::string::npos);
    EXPECT_NE(excel.find("PNT\tTIME\tS21\tMAG\r\n#\tns\t(dB)\r\n"), std::string::npos);
    EXPECT_EQ(excel.find(" mm"), std::string::npos);
    EXPECT_EQ(excel.find(" ps"), std::string::npos);
}

TEST(SimTextDocuments, Family3TabularDataIsMarkedAndSwitchesItsHeaders) {
    Engine engine(model_of(3, 30));
    EXPECT_EQ(engine.respond("HDX?")[0].text, "0");
    std::string bare = block_text(engine, "ODAT");
    // By default a family-3 analyser sends "##3" and then straight into the column header, with no
    // MODEL page header.
    EXPECT_EQ(bare.rfind("##3\r\nPNT", 0), 0u);
    EXPECT_EQ(bare.find("MODEL"), std::string::npos);

    std::string text = block_text(engine, "HD1;ODAT;HD0");
    // HD1 applies only within this command line: after HD0 the header query reads 0 again.
    EXPECT_EQ(engine.respond("HDX?")[0].text, "0");
    EXPECT_EQ(text.rfind("##3\r\nKX8406B ", 0), 0u);
    EXPECT_NE(text.find("\r\nPOWER "), std::string::npos);
    // The family-3 document uses no escape sequences, unlike the family-1 pages.
    EXPECT_EQ(text.find("\x1b"), std::string::npos);

    Shown shown(kCaptureTabular, 3, text);
    ASSERT_FALSE(shown.lines.empty());
    EXPECT_EQ(shown.lines[0], "VNA:  KX8406B");
    // The family-3 header appears in the view four times, one title per section.
    EXPECT_EQ(shown.lines_starting("VNA:  KX8406B"), 4u);
    EXPECT_NE(shown.excel().find("POWER\tS21\tMAG\tS21\tPHASE\r\n"), std::string::npos);
}

TEST(SimTextDocuments, PrinterHeaderHoldsModelToGatingLine) {
    // Both a command after *CLS and a command padded with spaces must produce the header.
    for (const auto& [family, command] : {std::pair{1, "*CLS; ODAT"}, std::pair{2, " OHDR "}}) {
        Engine engine(model_of(family, 21));
        std::string text = block_text(engine, command);
        std::size_t model = text.find("MODEL");
        std::size_t aperture = text.find("DELAY APERTURE");
        std::size_t gating = text.find("GATING", aperture);
        ASSERT_NE(model, std::string::npos);
        ASSERT_NE(gating, std::string::npos);
        EXPECT_LT(model, aperture);
        // The gating line is terminated by CRLF.
        EXPECT_NE(text.find("\r\n", gating), std::string::npos);
        // Only family 2's OHDR reply has a size limit: under 2401 bytes.
        EXPECT_LT(text.size(), family == 2 ? 2401u : 1000000u);
    }
    EXPECT_TRUE(Engine(model_of(1, 21)).respond(" OHDR ").size() == 1);  // V2.13 knows it
    Model old = model_of(1, 21);
    old.firmware = "V2.00";
    // Firmware V2.00 gives no reply to OHDR at all.
    EXPECT_TRUE(Engine(old).respond(" OHDR ").empty());
}

TEST(SimTextDocuments, ServiceLogsPlainAndFormatted) {
    Engine engine(model_of(2, 21));
    std::string plain = block_text(engine, "OSL");
    std::string formatted = block_text(engine, "FMT1; OSL");
    EXPECT_EQ(count(plain, "\r\n"), 160u);
    // Each of the 160 plain lines holds four tabs, five fields.
    EXPECT_EQ(count(plain, "\t"), 4u * 160);
    EXPECT_NE(formatted.find("SERVICE LOG"), std::string::npos);
    EXPECT_GE(count(formatted, "\f"), 3u);
    EXPECT_GE(count(formatted, "\r\n"), 160u);

    Shown shown(kCaptureServiceLog, 2, formatted);
    EXPECT_GT(shown.lines.size(), 160u);
    // The formatted log's title repeats on each page; four appear in the view.
    EXPECT_EQ(shown.lines_starting("SERVICE LOG"), 4u);
    std::string excel = shown.excel();
    EXPECT_NE(excel.find("\r\nENTRY\tDATE\tTIME\tCODE\tDESCRIPTION\r\n"), std::string::npos);

    // Tabs of the plain form are expanded for the view.
    Shown plain_shown(kCaptureServiceLog, 1, plain);
    ASSERT_FALSE(plain_shown.lines.empty());
    // The plain log is shown with its tabs expanded to spaces.
    EXPECT_EQ(plain_shown.lines[0].find('\t'), std::string::npos);
    // FMT1 is unknown to old firmware: the log stays plain.
    Model old = model_of(1, 21);
    old.firmware = "V1.99";
    Engine old_engine(old);
    // Firmware V1.99 ignores FMT1, so both commands yield the same block.
    EXPECT_EQ(block_text(old_engine, "FMT1; OSL"), block_text(old_engine, "OSL"));
}

TEST(SimTextDocuments, Family3WritesATouchstoneFile) {
    const int points = 17;
    Engine engine(model_of(3, points));
    std::string text = block_text(engine, "OS2P");
    EXPECT_NE(text.find("\r\n# GHz   S   MA   R 50.00\r\n"), std::string::npos);
    EXPECT_NE(text.find("! DATE  "), std::string::npos);
    // The data begin just after the column header line ending "S22A".
    std::size_t data = text.find("S22A\r\n") + 6;
    std::size_t lines = 0;
    for (std::size_t at = data; at < text.size(); at = text.find("\r\n", at) + 2) {
        // Each data line is exactly 108 bytes, CRLF included. The loop stops when the step past
        // the last CRLF reaches the end of the text.
        EXPECT_EQ(text.find("\r\n", at) - at + 2, 108u);
        ++lines;
    }
    EXPECT_EQ(lines, static_cast<std::size_t>(points));
    // Only family 3 answers OS2P; family 2 gives no reply.
    EXPECT_TRUE(Engine(model_of(2, points)).respond("OS2P").empty());

    Shown shown(kCaptureS2p, 3, text);
    // The date comment shows once in the view.
    EXPECT_EQ(shown.lines_starting("! DATE "), 1u);
}

}  // namespace
}  // namespace quelix::sim
