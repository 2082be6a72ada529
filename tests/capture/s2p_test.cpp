// S2P files built from trace data: number forms, the conversion to
// magnitude and angle, the text lines, and whole captures from the engine.
#include "program/capture.h"
#include "capture/s2p_capture.h"
#include "capture/s2p_text.h"
#include "capture_fixture.h"
#include "core/byte_order.h"
#include "engine_server.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <sstream>

namespace quelix::test {
namespace {

using Complex = std::complex<double>;

// Eight little-endian bytes per value, the layout both trace and frequency buffers use.
std::vector<uint8_t> doubles(const std::vector<double>& values) {
    std::vector<uint8_t> bytes(values.size() * 8);
    for (std::size_t i = 0; i < values.size(); ++i) put_le_double(&bytes[i * 8], values[i]);
    return bytes;
}

// Each point becomes two doubles, real then imaginary, so each point takes 16 bytes.
std::vector<uint8_t> points(const std::vector<Complex>& values) {
    std::vector<double> flat;
    for (const Complex& v : values) flat.insert(flat.end(), {v.real(), v.imag()});
    return doubles(flat);
}

// The reference form: printf "%E" with a leading blank added for any value at or above zero, so
// positive and negative numbers have the same width.
std::string printf_exponent(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%1.*E", decimals, value);
    return (value >= 0 ? " " : "") + std::string(buffer);
}

// Besides ordinary values, the list covers the smallest normal double, the largest double and both
// infinities, each at four and six decimals.
TEST(S2pNumbers, ExponentFormMatchesPrintfWithABlankForNonNegativeValues) {
    for (double value : {0.5, -0.5, 0.0, 1.0, 9.9999996, 1.25e-10, -3.3e-7, 1e100, -2.5e-123, 123456789.0,
                         std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                         std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        for (int decimals : {4, 6}) {
            EXPECT_EQ(format_exponent(value, decimals), printf_exponent(value, decimals)) << value;
        }
    }
    EXPECT_EQ(format_exponent(0.5, 6), " 5.000000E-01");
    EXPECT_EQ(format_exponent(1.25e-10, 4), " 1.2500E-10");
    EXPECT_EQ(format_exponent(-1e100, 6), "-1.000000E+100");
}

// Three decimals, right-aligned in eight characters: 179.99951 rounds up to " 180.000".
// "-12345.679" runs past eight characters and is kept whole, while 1e20 is cut to its first
// fifteen characters.
TEST(S2pNumbers, AngleFormIsRightAlignedInEightAndCutAtFifteen) {
    EXPECT_EQ(format_angle(-90.0), " -90.000");
    EXPECT_EQ(format_angle(0.0), "   0.000");
    EXPECT_EQ(format_angle(179.99951), " 180.000");
    EXPECT_EQ(format_angle(-12345.6789), "-12345.679");
    EXPECT_EQ(format_angle(1e20), "100000000000000");
}

// The conversion is done in place, each 16-byte point becoming magnitude and then degrees. (3,4)
// gives 5 and atan2(4,3) ≈ 53.13°; (0,-0.5) gives 0.5 and -90°. Because the extension flag is
// false, the 1 ns delay passed in has no effect.
TEST(S2pConversion, GivesMagnitudeAndAtan2DegreesWithoutTheExtension) {
    std::vector<uint8_t> trace = points({{0.0, -0.5}, {-1.0, 0.0}, {3.0, 4.0}});
    const std::vector<uint8_t> hz = doubles({1e9, 2e9, 3e9});
    to_magnitude_angle(trace, hz, 1e-9, false);
    EXPECT_EQ(get_le_double(&trace[0]), 0.5);
    EXPECT_EQ(get_le_double(&trace[8]), -90.0);
    EXPECT_EQ(get_le_double(&trace[24]), 180.0);
    EXPECT_EQ(get_le_double(&trace[32]), 5.0);
    EXPECT_NEAR(get_le_double(&trace[40]), 53.13010235415598, 1e-12);
}

// Only the angle is returned: the second double of the single converted point.
double turned(Complex point, double hz, double delay) {
    std::vector<uint8_t> trace = points({point});
    to_magnitude_angle(trace, doubles({hz}), delay, true);
    return get_le_double(&trace[8]);
}

// The extension adds 360·f·delay degrees: 1 GHz·0.25 ns·360 = 90°. For (0,1) with 0.5 ns, 90+180 =
// 270° comes back as -90°. For (0,-1) at 3 GHz with -1 ns, -90-1080 = -1170° comes back as -90°.
// 10.3 ns gives 3708°, which comes back as 108°.
TEST(S2pConversion, TheExtensionTurnsByFrequencyTimesDelayAndStaysWithinAHalfTurn) {
    EXPECT_NEAR(turned({1, 0}, 1e9, 0.25e-9), 90.0, 1e-9);
    EXPECT_NEAR(turned({1, 0}, 1e9, 0.125e-9), 45.0, 1e-9);
    EXPECT_NEAR(turned({0, 1}, 1e9, 0.5e-9), -90.0, 1e-9);
    EXPECT_NEAR(turned({0, -1}, 3e9, -1e-9), -90.0, 1e-9);
    EXPECT_NEAR(turned({1, 0}, 1e9, 10.3e-9), 108.0, 1e-6);
    // Exactly a half turn either way stays where it is.
    EXPECT_EQ(turned({-1, 0}, 1e9, 0.0), 180.0);
    // A negative zero imaginary part makes atan2 give -180°, and that value is kept as it is.
    EXPECT_EQ(turned({-1, -0.0}, 1e9, 0.0), -180.0);
    // 180° plus a full turn is 540°, which comes back as 180°, not -180°.
    EXPECT_EQ(turned({-1, 0}, 1e9, 1e-9), 180.0);
    // Absurd delays end too.
    EXPECT_TRUE(std::isfinite(turned({1, 0}, 1e9, 1e290)));
    EXPECT_TRUE(std::isnan(turned({1, 0}, 1e9, std::numeric_limits<double>::infinity())));
}

// Lines are split at CRLF. A final CRLF does not add an empty last line.
std::vector<std::string> text_lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

const std::string kColumnHeads =
    "!     FREQ        S11M         S11A      S21M         S21A      S12M         S12A      S22M         S22A";

// tm_year counts from 1900 and tm_mon from 0, so the date line reads 03/07/2024. The points are
// written as given, already in magnitude-angle form. Each data line is 14 characters of GHz plus
// four groups of 23, and with its CRLF that makes 108 bytes.
TEST(S2pText, WritesTheHeaderAndOneHundredAndEightByteDataLines) {
    const std::vector<uint8_t> trace = points({{0.5, -90.0}, {0.5, -90.0}});
    const std::vector<uint8_t> hz = doubles({2.5e9, 3e9});
    S2pTextInput input;
    input.now.tm_year = 124;
    input.now.tm_mon = 2;
    input.now.tm_mday = 7;
    input.now.tm_hour = 9;
    input.now.tm_min = 5;
    input.corrected = true;
    input.impedance = 50.0;
    input.points = 2;
    input.s11 = input.s21 = input.s12 = input.s22 = trace;
    input.frequencies = hz;
    const std::vector<uint8_t> bytes = write_s2p_text(input);
    const std::string text(bytes.begin(), bytes.end());
    const std::string group = "  5.000000E-01  -90.000";
    EXPECT_EQ(text_lines(text), (std::vector<std::string>{
                                    "! DATE  03/07/2024  09:05",
                                    "! CORRECTED  DATA",
                                    "# GHz   S   MA   R 50.00",
                                    kColumnHeads,
                                    "   2.500000000" + group + group + group + group,
                                    "   3.000000000" + group + group + group + group,
                                }));
    EXPECT_TRUE(text.ends_with("\r\n"));
    const std::size_t first_data = text.find("   2.5");
    EXPECT_EQ(text.find("   3.0") - first_data, kS2pDataLineLength);
    EXPECT_EQ(text.size() - first_data, 2 * kS2pDataLineLength);
}

// With no points there are six lines: the date, "RAW" (corrected is false by default), the two
// extension lines, the option line and the column heads. Port 2's delay was never set and prints
// as zero.
TEST(S2pText, DelayLinesOnlyWithTheExtension) {
    S2pTextInput input;
    input.ref_plane_extension = true;
    input.port1_delay = 1.25e-10;
    input.impedance = 75.0;
    const std::vector<uint8_t> bytes = write_s2p_text(input);
    const std::vector<std::string> lines = text_lines(std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "! RAW  DATA");
    EXPECT_EQ(lines[2], "! INCLUDING REFERENCE PLANE EXTENSION");
    EXPECT_EQ(lines[3], "! PORT1 (S11) DELAY:  1.2500E-10  PORT2 (S22) DELAY:  0.0000E+00");
    EXPECT_EQ(lines[4], "# GHz   S   MA   R 75.00");
}

// The first eight fields are four pairs of parameter and delay, followed by impedance, point
// count, correction and display mode. S11 pairs give the port 1 delay and S22 pairs give port 2; a
// later pair of the same parameter overwrites an earlier one. With no S11 or S22 channel the delay
// is 0, and a missing mode field reads as 0.
TEST(S2pStatusReply, PicksTheDelaysOfS11AndS22AndTheSetUp) {
    S2pStatus s = parse_s2p_status("11;1.0E-10;22;2.0E-10;11;3.0E-10;21;9.0E-10;50;1601;0;4");
    EXPECT_EQ(s.port1_delay, 3.0e-10);  // the later channel wins
    EXPECT_EQ(s.port2_delay, 2.0e-10);
    EXPECT_EQ(s.impedance, 50.0);
    EXPECT_EQ(s.points, 1601);
    EXPECT_FALSE(s.corrected);
    EXPECT_EQ(s.display_mode, 4);
    s = parse_s2p_status("21;5E-9;12;5E-9;21;0;12;0;75;201;1");
    EXPECT_EQ(s.port1_delay, 0.0);
    EXPECT_EQ(s.port2_delay, 0.0);
    EXPECT_TRUE(s.corrected);
    EXPECT_EQ(s.display_mode, 0);
    s = parse_s2p_status("");
    EXPECT_EQ(s.points, 0);
    // A correction field of 65536 still leaves the point count readable, and it reads as not
    // corrected.
    EXPECT_TRUE(parse_s2p_status("11;0;21;0;12;0;22;0;50;3;65536;2").points == 3);
    EXPECT_FALSE(parse_s2p_status("11;0;21;0;12;0;22;0;50;3;65536;2").corrected);
}

// Mode 4 keeps the analyser's display layout; every other mode adds the "D14; TRS; WFS" set-up.
TEST(S2pSetUp, LeavesAFourChannelDisplayAlone) {
    EXPECT_EQ(s2p_setup_command(4), "FMB; LSB; HLD");
    EXPECT_EQ(s2p_setup_command(2), "FMB; LSB; HLD; D14; TRS; WFS");
    EXPECT_EQ(s2p_setup_command(0), "FMB; LSB; HLD; D14; TRS; WFS");
}

// One data line read back: frequency, then magnitude and angle per parameter
// in the file's order S11, S21, S12, S22.
struct DataLine {
    double ghz = 0;
    double values[8] = {};
};

// The classic locale makes '.' the decimal point, whatever the process locale is.
DataLine read_data_line(const std::string& line) {
    DataLine d;
    std::istringstream in(line);
    in.imbue(std::locale::classic());
    in >> d.ghz;
    for (double& v : d.values) in >> v;
    return d;
}

// Brings an angle difference into the range -180 to 180 degrees, so a whole-turn offset counts as
// a match.
double wrap(double degrees) {
    while (degrees > 180) degrees -= 360;
    while (degrees < -180) degrees += 360;
    return degrees;
}

using S2pCapture = CaptureTest;

// Keeps only data lines, dropping the "!" comment lines and the "#" option line.
std::vector<std::string> data_lines(const std::string& text) {
    std::vector<std::string> lines = text_lines(text);
    std::vector<std::string> data;
    for (const std::string& line : lines) {
        if (!line.starts_with("!") && !line.starts_with("#")) data.push_back(line);
    }
    return data;
}

// The file holds the engine's own traces: magnitude, angle turned by the
// reference delays, frequency in GHz.
void expect_traces(const std::string& text, const sim::TwoPort& device, bool corrected, double d1, double d2) {
    const std::vector<std::string> lines = data_lines(text);
    const auto& hz = device.frequencies();
    ASSERT_EQ(lines.size(), hz.size());
    const int order[4] = {11, 21, 12, 22};
    // S11 passes port 1 out and back (2·d1), S21 and S12 pass each port once (d1+d2), and S22
    // passes port 2 twice (2·d2).
    const double delays[4] = {2 * d1, d1 + d2, d1 + d2, 2 * d2};
    // Every 37th point is checked, which samples the sweep without reading every line.
    for (std::size_t i = 0; i < lines.size(); i += 37) {
        // Two is added for the CRLF that text_lines removed.
        EXPECT_EQ(lines[i].size() + 2, kS2pDataLineLength) << lines[i];
        const DataLine d = read_data_line(lines[i]);
        EXPECT_NEAR(d.ghz, hz[i] / 1e9, 1e-9);
        for (int p = 0; p < 4; ++p) {
            const Complex value = device.trace(order[p], corrected)[i];
            EXPECT_NEAR(d.values[2 * p], std::abs(value), std::abs(value) * 1e-6);
            // The engine's angle in degrees (57.2957… degrees per radian) plus the reference-plane
            // turn.
            const double angle = std::arg(value) * 57.29577951308232 + hz[i] * delays[p] * 360.0;
            // A tolerance of 0.0011° allows for the three-decimal rounding in the file.
            EXPECT_NEAR(wrap(d.values[2 * p + 1] - angle), 0.0, 0.0011) << "point " << i << " S" << order[p];
        }
    }
}

struct EngineCase {
    const char* name;
    bool corrected;
    int display_mode;
    bool ref_plane_extension;
    std::vector<std::string> commands;
    const char* data_state;
};

class S2pFromEngine : public CaptureTest, public ::testing::WithParamInterface<EngineCase> {};

// The S11 channel has 0.125 ns of delay. The 3 ns sits on a channel showing S21, and no channel
// shows S22, so port 2's delay stays 0.
TEST_P(S2pFromEngine, AsksForTheTracesAndWritesThem) {
    const EngineCase& c = GetParam();
    sim::Model model = sim_model(1, "V1.50");
    model.corrected = c.corrected;
    model.display_mode = c.display_mode;
    model.channel_parameter = {11, 21, 12, 21};
    model.channel_delay_s = {0.125e-9, 0.0, 0.0, 3e-9};
    EngineServer server(model);
    state.settings.tcp_port = server.port();
    state.settings.ref_plane_extension = c.ref_plane_extension;
    set_capture(kCaptureS2p, kSchemeColourOnWhite);
    const int32_t length = capture(state);
    ASSERT_GT(length, 0) << testing::PrintToString(host.messages);
    // After identification comes the status query, then the set-up, the four traces (suffix C for
    // corrected, R for raw), and finally "CTN; OFV".
    std::vector<std::string> expected{"OID", std::string(kS2pStatusQuery)};
    expected.insert(expected.end(), c.commands.begin(), c.commands.end());
    EXPECT_EQ(server.lines(), expected);
    const std::string text = document_text();
    const std::vector<std::string> lines = text_lines(text);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_TRUE(lines[0].starts_with("! DATE  "));
    EXPECT_EQ(lines[1], c.data_state);
    if (c.ref_plane_extension) {
        EXPECT_EQ(lines[3], "! PORT1 (S11) DELAY:  1.2500E-10  PORT2 (S22) DELAY:  0.0000E+00");
    } else {
        EXPECT_TRUE(lines[2].starts_with("# GHz"));
    }
    sim::TwoPort device(model);
    // Port 1's delay only turns the expected angles when the extension is on.
    expect_traces(text, device, c.corrected, c.ref_plane_extension ? 0.125e-9 : 0.0, 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    SetUps, S2pFromEngine,
    ::testing::Values(
        EngineCase{"Corrected", true, 2, false,
                   {"FMB; LSB; HLD; D14; TRS; WFS", "OS11C", "OS21C", "OS12C", "OS22C", "CTN; OFV"}, "! CORRECTED  DATA"},
        EngineCase{"Raw", false, 2, false,
                   {"FMB; LSB; HLD; D14; TRS; WFS", "OS11R", "OS21R", "OS12R", "OS22R", "CTN; OFV"}, "! RAW  DATA"},
        EngineCase{"FourChannelDisplay", true, 4, false,
                   {"FMB; LSB; HLD", "OS11C", "OS21C", "OS12C", "OS22C", "CTN; OFV"}, "! CORRECTED  DATA"},
        EngineCase{"ReferencePlaneExtension", true, 2, true,
                   {"FMB; LSB; HLD; D14; TRS; WFS", "OS11C", "OS21C", "OS12C", "OS22C", "CTN; OFV"},
                   "! CORRECTED  DATA"}),
    [](const auto& info) { return info.param.name; });

// The text is sized from the point count: far more points than a fixed
// 512000-byte buffer holds are all written.
TEST_F(S2pCapture, TenThousandAndOnePointsAreWrittenCompletely) {
    LoggedSim sim(sim_model(2, {}, 10001));
    ASSERT_TRUE(sim.ok()) << sim.error();
    state.settings.tcp_port = sim.port();
    set_capture(kCaptureS2p, kSchemeBlackOnWhite);
    const int32_t length = capture(state);
    ASSERT_GT(length, 512000) << testing::PrintToString(host.messages);
    const std::string text = document_text();
    const std::size_t first_data = text.find(kColumnHeads) + kColumnHeads.size() + 2;
    // Every one of the 10001 data lines is written in full, each exactly kS2pDataLineLength bytes.
    EXPECT_EQ(text.size() - first_data, 10001 * kS2pDataLineLength);
    sim::TwoPort device(sim.model());
    expect_traces(text, device, true, 0.0, 0.0);
}

// No analyser sweeps no points: a count of 0, or none at all, is as bad as
// one it cannot send.
TEST_F(S2pCapture, APointCountOutsideWhatTheAnalyserCanSendIsBad) {
    // Negative, too large, non-numeric, out of the int range, zero, empty and missing point counts
    // are all refused, and so is a reply that is not a status at all.
    for (const char* status : {"11;0;21;0;12;0;22;0;50;-5;1;2", "11;0;21;0;12;0;22;0;50;32768;1;2",
                               "11;0;21;0;12;0;22;0;50;NaN;1;2", "11;0;21;0;12;0;22;0;50;2147483648;1;2",
                               "11;0;21;0;12;0;22;0;50;0;1;2", "11;0;21;0;12;0;22;0;50;;1;2",
                               "11;0;21;0;12;0;22;0;50", "hello"}) {
        SCOPED_TRACE(status);
        host.messages.clear();
        // The stored identity is cleared so that each pass starts with "OID" again, as the script
        // expects.
        state.identity = {};
        // The script answers the identity query and the status query, then reads once more, so a
        // third command sent would be caught by the check on the lines.
        ScriptedAnalyser server({read_line(), send_bytes("5862A,1,V1.50\n"), read_line(),
                                 send_bytes(std::string(status) + "\n"), read_line()});
        state.settings.tcp_port = server.port();
        set_capture(kCaptureS2p, kSchemeBlackOnWhite);
        // The capture must report -1, show exactly one message, leave no document behind, and not
        // leave the wait cursor showing.
        EXPECT_EQ(capture(state), -1);
        // Nothing more is asked of an analyser whose set-up makes no file.
        EXPECT_EQ(server.lines(), (std::vector<std::string>{"OID", std::string(kS2pStatusQuery)}));
        EXPECT_EQ(host.messages, std::vector<std::string>{kTextBadPointCount});
        EXPECT_FALSE(state.document.present());
        EXPECT_FALSE(host.wait_cursor_shown());
    }
}

TEST_F(S2pCapture, AnEmptyStatusReplyFailsWithAMessage) {
    ScriptedAnalyser server({read_line(), send_bytes("5862A,1,V1.50\n"), read_line(), send_bytes("\n")});
    state.settings.tcp_port = server.port();
    set_capture(kCaptureS2p, kSchemeBlackOnWhite);
    EXPECT_EQ(capture(state), -1);
    // The message quotes the status query that produced the empty reply.
    EXPECT_EQ(host.messages, std::vector<std::string>{"The VNA sent an empty reply to \"" + std::string(kS2pStatusQuery) + "\""});
}

}  // namespace
}  // namespace quelix::test
