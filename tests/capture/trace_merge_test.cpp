// Several plotter traces in one plot: the pen-2 span, its insertion into
// the plot shown, and merging captures against quelix-sim.
#include "program/capture.h"
#include "capture/trace_merge.h"
#include "capture_fixture.h"
#include "display/display_metafile.h"

namespace quelix::test {
namespace {

// Converts between text and bytes, so that plots can be written as string literals and compared as
// text.
std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }
std::string text(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

// start and length are the byte offset and size that find_trace_span should report for plot.
struct SpanCase {
    const char* name;
    std::string plot;
    std::size_t start, length;
};

class TraceSpanOf : public ::testing::TestWithParam<SpanCase> {};

TEST_P(TraceSpanOf, RunsFromSp2ToTheNextPenOrTheEndMarker) {
    const TraceSpan span = find_trace_span(bytes(GetParam().plot));
    EXPECT_EQ(span.start, GetParam().start);
    EXPECT_EQ(span.length, GetParam().length);
}

// In ToTheNextPen, "SP1;" and "PA1,1;" take 10 bytes, so SP2 starts at 10, and "SP2;PD5,5;" is 10
// bytes before SP3. Without SP2, the span is empty and sits at the "SC;IW;PU0,0;SP;" marker, or at
// the end if there is no marker.
INSTANTIATE_TEST_SUITE_P(
    Plots, TraceSpanOf,
    ::testing::Values(SpanCase{"ToTheNextPen", "SP1;PA1,1;SP2;PD5,5;SP3;PU;SC;IW;PU0,0;SP;", 10, 10},
                      SpanCase{"ToTheEndMarker", "SP1;SP2;PD5,5;SC;IW;PU0,0;SP;", 4, 10},
                      SpanCase{"ToTheEndWithoutMarker", "SP2;PD5,5;", 0, 10},
                      SpanCase{"NoSp2StartsAtTheMarker", "SP1;PD;SC;IW;PU0,0;SP;", 7, 0},
                      SpanCase{"NoSp2NoMarker", "SP1;PD;", 7, 0},
                      SpanCase{"Sp2AfterTheMarkerDoesNotCount", "SP1;SC;IW;PU0,0;SP;SP2;PD;", 4, 0},
                      SpanCase{"Empty", "", 0, 0}),
    [](const auto& info) { return info.param.name; });

// The pen-2 span of kOld is exactly kOldTrace, which sits between "PA0,0;" and "SP4;".
const std::string kOld = "IN;SP1;PA0,0;SP2;PD1,1;SP4;PU;SC;IW;PU0,0;SP;";
const std::string kOldTrace = "SP2;PD1,1;";
const std::string kNew = "IN;SP1;LB;SP2;PD9,9;UC1,2;UUC;SP5;SC;IW;PU0,0;SP;";

// The new trace's "SP2" becomes the counter's pen "BA0", and its "UC" and "UUC" become "UB" and
// "UUB". It is inserted where the old span ends, before "SP4;".
TEST(MergeHpglTrace, InsertsTheNewTraceAfterTheOldOneUnderTheNextTracePen) {
    uint16_t counter = 0;
    const auto merged = merge_hpgl_trace(bytes(kOld), bytes(kNew), counter);
    ASSERT_TRUE(merged);
    EXPECT_EQ(text(*merged), "IN;SP1;PA0,0;" + kOldTrace + "BA0;PD9,9;UB1,2;UUB;" + "SP4;PU;SC;IW;PU0,0;SP;");
    EXPECT_EQ(counter, 1);
    const auto third = merge_hpgl_trace(*merged, bytes(kNew), counter);
    ASSERT_TRUE(third);
    // The merged trace selects its pen without "SP", so it now belongs to
    // the plot's pen-2 span and the next trace follows it.
    EXPECT_EQ(text(*third), "IN;SP1;PA0,0;" + kOldTrace + "BA0;PD9,9;UB1,2;UUB;" + "BA1;PD9,9;UB1,2;UUB;" +
                                "SP4;PU;SC;IW;PU0,0;SP;");
    EXPECT_EQ(counter, 2);
}

// Each merge goes into a plot holding only the end marker, so the output begins with the pen.
// Counter 10 gives "BB0" and 33 gives "BD3": a letter for each ten, then a digit. Counter 34 wraps
// back to "BA0".
TEST(MergeHpglTrace, TheTracePensStartAgainAfterThirtyFour) {
    uint16_t counter = 0;
    std::vector<std::string> pens;
    for (int i = 0; i < 35; ++i) {
        const auto merged = merge_hpgl_trace(bytes("SC;IW;PU0,0;SP;"), bytes("SP2;PD;"), counter);
        ASSERT_TRUE(merged);
        pens.push_back(text(*merged).substr(0, 3));
    }
    EXPECT_EQ(pens[0], "BA0");
    EXPECT_EQ(pens[1], "BA1");
    EXPECT_EQ(pens[10], "BB0");
    EXPECT_EQ(pens[33], "BD3");
    EXPECT_EQ(pens[34], "BA0");
}

// With no SP2 in the new plot there is nothing to insert, and the counter is left as it was.
TEST(MergeHpglTrace, ANewPlotWithoutPenTwoLeavesTheOldPlot) {
    uint16_t counter = 5;
    const auto merged = merge_hpgl_trace(bytes(kOld), bytes("IN;SP1;PD;SP3;SC;IW;PU0,0;SP;"), counter);
    ASSERT_TRUE(merged);
    EXPECT_EQ(text(*merged), kOld);
    EXPECT_EQ(counter, 5);
}

// The counter carries over between the two merges, so the second one takes "BA1".
TEST(MergeHpglTrace, WithoutAnOldTraceTheNewOneGoesBeforeTheEndMarkerOrAtTheEnd) {
    uint16_t counter = 0;
    auto merged = merge_hpgl_trace(bytes("IN;SP1;PD;SC;IW;PU0,0;SP;"), bytes("SP2;PD2,2;"), counter);
    ASSERT_TRUE(merged);
    EXPECT_EQ(text(*merged), "IN;SP1;PD;BA0;PD2,2;SC;IW;PU0,0;SP;");
    merged = merge_hpgl_trace(bytes("IN;SP1;PD;"), bytes("SP2;PD2,2;"), counter);
    ASSERT_TRUE(merged);
    EXPECT_EQ(text(*merged), "IN;SP1;PD;BA1;PD2,2;");
}

using MergeCapture = CaptureTest;

// The first capture returns a plain plot. The later captures each merge in their trace.
TEST_F(MergeCapture, EachPlotterCaptureAddsItsTraceToThePlotShown) {
    LoggedSim sim(sim_model(1));
    ASSERT_TRUE(sim.ok()) << sim.error();
    state.settings.tcp_port = sim.port();
    state.settings.multiple_hpgl_traces = 1;
    set_capture(kCapturePlot, kSchemeBlackOnWhite);
    const int32_t first = capture(state);
    ASSERT_GT(first, 0);
    // The main window records what the document now is.
    state.document_type = kCapturePlot;
    const std::string plot = document_text();
    const TraceSpan span = find_trace_span(state.document.bytes());
    ASSERT_GT(span.length, 3u);
    // The merged copy passes over the trace's user-defined characters.
    std::string trace = plot.substr(span.start + 3, span.length - 3);
    ASSERT_NE(trace.find("UC"), std::string::npos);
    // The search resumes at at, but the "UB" just written no longer matches "UC", so the loop
    // moves on to the next occurrence.
    for (std::size_t at = trace.find("UC"); at != std::string::npos; at = trace.find("UC", at)) trace[at + 1] = 'B';
    const std::size_t insert_at = span.start + span.length;

    // Each merge adds exactly span.length bytes, because "BA0" replaces "SP2" byte for byte and
    // "UB" keeps the size of "UC".
    ASSERT_EQ(capture(state), first + static_cast<int32_t>(span.length));
    const std::string two = document_text();
    // Whole plots are too long to print on a mismatch.
    EXPECT_TRUE(two == plot.substr(0, insert_at) + "BA0" + trace + plot.substr(insert_at));
    ASSERT_EQ(capture(state), first + 2 * static_cast<int32_t>(span.length));
    EXPECT_TRUE(document_text() == plot.substr(0, insert_at) + "BA0" + trace + "BA1" + trace + plot.substr(insert_at));
    EXPECT_EQ(state.trace_pen_counter, 2);
    // The identification is asked only on the first capture; each of the three captures sends one
    // plot command.
    EXPECT_EQ(sim.log(), (std::vector<std::string>{"OID", "OHGL", "OHGL", "OHGL"}));
    EXPECT_TRUE(has_display_metafile(state.display));
}

// The first check has the plot shown but the setting off; the second has the setting on but a
// tabular document shown. Neither merges, so the length stays first and no pen is taken.
TEST_F(MergeCapture, NoMergeWithoutTheSettingOrWithAnotherDocumentShown) {
    LoggedSim sim(sim_model(1));
    ASSERT_TRUE(sim.ok()) << sim.error();
    state.settings.tcp_port = sim.port();
    set_capture(kCapturePlot, kSchemeBlackOnWhite);
    const int32_t first = capture(state);
    ASSERT_GT(first, 0);
    state.document_type = kCapturePlot;
    EXPECT_EQ(capture(state), first);
    state.settings.multiple_hpgl_traces = 1;
    state.document_type = kCaptureTabular;
    EXPECT_EQ(capture(state), first);
    EXPECT_EQ(state.trace_pen_counter, 0);
}

// The scripted analyser answers the identification and then closes after the plot command. The
// capture fails, and the shown plot, its type and the pen counter are left as they were.
TEST_F(MergeCapture, AFailedCaptureKeepsThePlotShown) {
    state.settings.multiple_hpgl_traces = 1;
    state.document.assign(bytes(kOld));
    state.document_type = kCapturePlot;
    ScriptedAnalyser server({read_line(), send_bytes("5862A,1,V1.0\n"), read_line(), close_connection()});
    state.settings.tcp_port = server.port();
    set_capture(kCapturePlot, kSchemeBlackOnWhite);
    EXPECT_EQ(capture(state), -1);
    EXPECT_EQ(server.lines(), (std::vector<std::string>{"OID", "OHGL"}));
    const std::span<const uint8_t> shown = state.document.bytes();
    EXPECT_EQ(std::vector<uint8_t>(shown.begin(), shown.end()), bytes(kOld));
    EXPECT_EQ(state.document_type, kCapturePlot);
    EXPECT_EQ(state.trace_pen_counter, 0);
}

}  // namespace
}  // namespace quelix::test
