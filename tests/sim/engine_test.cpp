// The engine in-process: each command's reply form and content.
#include "core/byte_order.h"
#include "engine/engine.h"
#include "engine/hpgl_plot.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <set>

namespace quelix::sim {
namespace {

// Sets only family, point count and firmware; every other Model field keeps its default. Tests
// that need a seed, a screen size, tuning, channel delays or an uncorrected device change the
// returned copy.
Model model_of(int family, int points = 51, const std::string& firmware = "") {
    Model m;
    m.family = family;
    m.points = points;
    m.firmware = firmware;
    return m;
}

// The one block of a reply list.
std::vector<uint8_t> only_block(const std::vector<Reply>& replies) {
    // The size expectation only records a failure. The check below also guards replies[0], so a
    // missing or wrong reply yields an empty vector, and the caller's own checks fail instead of
    // reading out of range.
    EXPECT_EQ(replies.size(), 1u);
    if (replies.size() != 1 || replies[0].kind != Reply::Kind::block) {
        ADD_FAILURE() << "expected one block";
        return {};
    }
    return replies[0].data;
}

// Same pattern as only_block for a text reply: a missing or non-line reply gives an empty string,
// which the callers' substr or rfind checks then reject.
std::string only_line(const std::vector<Reply>& replies) {
    EXPECT_EQ(replies.size(), 1u);
    if (replies.size() != 1 || replies[0].kind != Reply::Kind::line) {
        ADD_FAILURE() << "expected one line";
        return {};
    }
    return replies[0].text;
}

// Each group of 8 bytes is assembled from byte 7 down to byte 0, so byte 0 lands in the lowest
// bits whatever the host's order. Bytes 00 00 00 00 00 00 F0 3F give 0x3FF0000000000000, which
// bit_cast reads as 1.0. A tail shorter than 8 bytes is ignored.
std::vector<double> little_endian_doubles(const std::vector<uint8_t>& data) {
    std::vector<double> out;
    for (std::size_t i = 0; i + 8 <= data.size(); i += 8) {
        uint64_t bits = 0;
        for (int b = 7; b >= 0; --b) bits = (bits << 8) | data[i + static_cast<std::size_t>(b)];
        out.push_back(std::bit_cast<double>(bits));
    }
    return out;
}

// rfind(prefix, 0) == 0 is a starts-with test, and the text after the last comma is the firmware
// field. handle_line must give the same text as bytes ending in a single line feed.
TEST(SimEngine, IdentityRepliesNameFamilyAndFirmware) {
    struct Case {
        int family;
        std::string firmware;
        std::string prefix;
        std::string last_field;
    };
    // Family 1 appears on both sides of V2.00, the same split the colour query test below depends
    // on.
    const Case cases[] = {
        {0, "", "VN300A,", "V1.40"},
        {1, "V1.99", "58", "V1.99"},
        {1, "V2.00", "58", "V2.00"},
        {2, "", "KX820", "V2.40"},
        {3, "V3.1.4", "KX840", "V3.1.4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("family " + std::to_string(c.family) + " " + c.firmware);
        Engine engine(model_of(c.family, 51, c.firmware));
        std::string id = only_line(engine.respond("OID"));
        EXPECT_EQ(id.rfind(c.prefix, 0), 0u) << id;
        EXPECT_EQ(id.substr(id.rfind(',') + 1), c.last_field) << id;
        EXPECT_EQ(engine.handle_line("OID"), to_bytes(id + "\n"));
    }
    // OEID is checked only on family 3. Its last field matches the version the OID case above
    // expects for that family.
    Engine family3(model_of(3));
    std::string extended = only_line(family3.respond("OEID"));
    EXPECT_EQ(extended.rfind("KX8406B,", 0), 0u);
    EXPECT_EQ(extended.substr(extended.rfind(',') + 1), "V3.1.4");
    // Older families do not know the extended identity.
    EXPECT_TRUE(Engine(model_of(1)).respond("OEID").empty());
}

// Four queries on one line answer as one line, fields joined by ';' in query order. Family 1 below
// V2.00 gives no reply at all rather than a partial one.
TEST(SimEngine, ColourQueriesFollowFamilyAndFirmware) {
    EXPECT_EQ(only_line(Engine(model_of(1, 51, "V2.00")).respond("DATCOL?; MNUCOL?; LAYCOL?; GRTCOL?")), "11;32;2;23");
    EXPECT_EQ(only_line(Engine(model_of(2)).respond("DATCOL?; MNUCOL?; LAYCOL?; GRTCOL?")), "9;36;1;26");
    EXPECT_TRUE(Engine(model_of(1, 51, "V1.99")).respond("DATCOL?; MNUCOL?; LAYCOL?; GRTCOL?").empty());
}

// An empty line, an unknown command and setting-only commands all reply nothing. "xyz; oid ;"
// shows that commands match regardless of case and spacing, and that an unknown one does not stop
// the rest. Every line, empty included, is recorded verbatim.
TEST(SimEngine, UnknownCommandsGetNoReplyAndEveryLineIsRecorded) {
    Engine engine(model_of(1));
    EXPECT_TRUE(engine.respond("XYZZY").empty());
    EXPECT_TRUE(engine.respond("").empty());
    EXPECT_TRUE(engine.respond("FMB; LSB; HLD; D14; TRS; WFS").empty());
    EXPECT_EQ(only_line(engine.respond("xyz; oid ;")).substr(0, 2), "58");
    EXPECT_EQ(engine.received_lines(),
              (std::vector<std::string>{"XYZZY", "", "FMB; LSB; HLD; D14; TRS; WFS", "xyz; oid ;"}));
}

// Header fields of a BMP. indices holds the distinct pixel bytes and is filled only for 8-bit
// images.
struct BmpFacts {
    uint32_t file_size = 0, offset = 0, width = 0, height = 0, bits = 0;
    std::set<uint8_t> indices;
};

// 54 bytes is the 14-byte file header plus the 40-byte info header whose size is checked at offset
// 14, and compression at offset 30 must be 0, uncompressed. Rows are padded to a multiple of 4
// bytes: width 1366 at 24 bits gives 4098 bytes, rounded to 4100. The pixel data must end exactly
// at the file size.
BmpFacts read_bmp(const std::vector<uint8_t>& bmp) {
    BmpFacts f;
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') {
        ADD_FAILURE() << "not a BMP";
        return f;
    }
    f.file_size = get_le32(&bmp[2]);
    f.offset = get_le32(&bmp[10]);
    f.width = get_le32(&bmp[18]);
    f.height = get_le32(&bmp[22]);
    f.bits = get_le16(&bmp[28]);
    EXPECT_EQ(get_le32(&bmp[14]), 40u);
    EXPECT_EQ(get_le32(&bmp[30]), 0u);
    EXPECT_EQ(f.file_size, bmp.size());
    uint32_t stride = ((f.width * f.bits / 8) + 3) & ~3u;
    EXPECT_EQ(f.offset + stride * f.height, f.file_size);
    // Rows of 640 or 800 one-byte pixels need no padding, so every byte after the offset is a
    // palette index.
    if (f.bits == 8) {
        for (std::size_t i = f.offset; i < bmp.size(); ++i) f.indices.insert(bmp[i]);
    }
    return f;
}

// BMPC, BMPB and BMPT pick the scheme before OBMP or OBMPA asks for the picture. 8-bit colour
// bitmaps use 5 to 16 distinct indices and black-and-white ones exactly 2. On family 3 either
// 8-bit scheme uses more than 16. 24-bit bitmaps get no index check.
TEST(SimEngine, BitmapsHaveTheDepthAndColoursOfTheirScheme) {
    struct Case {
        int family;
        const char* command;
        uint32_t bits;
        std::size_t min_colours, max_colours;
    };
    const Case cases[] = {
        {1, "BMPC; OBMP", 8, 5, 16},   {1, "BMPB; OBMP", 8, 2, 2},   {1, "BMPT; OBMP", 24, 0, 0},
        {0, "BMPC; OBMP", 8, 5, 16},   {2, "BMPB; OBMP", 8, 2, 2},   {3, "BMPC; OBMP", 8, 17, 256},
        {3, "BMPB; OBMP", 8, 17, 256}, {3, "BMPC; OBMPA", 8, 17, 256}, {3, "BMPB; OBMPA", 8, 17, 256},
        {3, "BMPT; OBMP", 24, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " family " + std::to_string(c.family));
        Engine engine(model_of(c.family));
        BmpFacts f = read_bmp(only_block(engine.respond(c.command)));
        EXPECT_EQ(f.bits, c.bits);
        // Family 3 bitmaps are 800 by 600 and the others 640 by 480 when the model chooses no
        // screen size.
        EXPECT_EQ(f.width, c.family == 3 ? 800u : 640u);
        EXPECT_EQ(f.height, c.family == 3 ? 600u : 480u);
        if (c.bits == 8) {
            EXPECT_GE(f.indices.size(), c.min_colours);
            EXPECT_LE(f.indices.size(), c.max_colours);
        }
    }
    // The printed-page bitmap exists only on family 3.
    EXPECT_TRUE(Engine(model_of(2)).respond("BMPC; OBMPA").empty());
}

// Width 1366 at 3 bytes per pixel is not a multiple of 4 bytes, so this case also exercises the
// row padding that read_bmp checks.
TEST(SimEngine, AChosenScreenSizeGivesBitmapsOfThatSize) {
    Model model = model_of(3);
    model.screen_width = 1366;
    model.screen_height = 1024;
    BmpFacts f = read_bmp(only_block(Engine(model).respond("BMPT; OBMP")));
    EXPECT_EQ(f.width, 1366u);
    EXPECT_EQ(f.height, 1024u);
    EXPECT_EQ(f.bits, 24u);
}

// Skipped when python3 cannot import PIL. Each file is named by the family digit and command[3],
// the scheme letter ("BMPC" gives 'C'), so the four names differ. The script prints one line per
// file in argument order, mode P for 8-bit palette images and RGB for 24-bit ones.
TEST(SimEngine, BitmapsOpenInAnIndependentDecoder) {
    const char* python = "/usr/bin/python3";
    test::ProcessResult probe = test::run_process(python, {"-c", "import PIL"});
    if (probe.exit_code != 0) GTEST_SKIP() << "Python Imaging Library not installed";
    test::TempDir dir;
    const std::pair<int, const char*> cases[] = {{1, "BMPC; OBMP"}, {2, "BMPB; OBMP"}, {1, "BMPT; OBMP"}, {3, "BMPC; OBMP"}};
    std::vector<std::string> args = {"-c",
                                     "import sys\nfrom PIL import Image\n"
                                     "for p in sys.argv[1:]:\n"
                                     "    im = Image.open(p); im.load(); print(im.size[0], im.size[1], im.mode)\n"};
    for (const auto& [family, command] : cases) {
        std::string path = (dir / (std::to_string(family) + command[3] + ".bmp")).string();
        test::write_file(path, only_block(Engine(model_of(family)).respond(command)));
        args.push_back(path);
    }
    test::ProcessResult result = test::run_process(python, args);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "640 480 P\n640 480 P\n640 480 RGB\n800 600 P\n");
}

// For each family the plot must open with IN;DF; and end with kPlotEnd. It must contain each
// listed command, end labels with ETX (\x03), and carry kLogoSignature only from family 2 up.
TEST(SimEngine, PlotHoldsWhatAnAnalyserPlotterSends) {
    const int points = 37;
    for (int family = 0; family < 4; ++family) {
        SCOPED_TRACE(family);
        Engine engine(model_of(family, points));
        std::vector<uint8_t> data = only_block(engine.respond("OHGL"));
        std::string plot(data.begin(), data.end());
        EXPECT_EQ(plot.rfind("IN;DF;", 0), 0u);
        ASSERT_GE(plot.size(), std::strlen(kPlotEnd));
        EXPECT_EQ(plot.substr(plot.size() - std::strlen(kPlotEnd)), kPlotEnd);
        for (const char* command : {"SP1;", "SP3;", "SP4;", "SP5;", "LT1;", "LB", "SI0.19,0.27;", "SR", "DI0,1;",
                                    "TL", "XT;", "YT;", "UC"}) {
            EXPECT_NE(plot.find(command), std::string::npos) << command;
        }
        EXPECT_EQ(plot.find('\x03') != std::string::npos, true);
        EXPECT_EQ(plot.find(kLogoSignature) != std::string::npos, family >= 2);
        // The data trace: one pen-2 span ending at the next pen selection,
        // with all N points as PA pairs (the first before the PD), each line
        // a whole command, since a line end closes a parameter list.
        std::size_t span = plot.find("SP2;");
        ASSERT_NE(span, std::string::npos);
        std::size_t span_end = plot.find("SP", span + 1);
        std::string trace = plot.substr(span, span_end - span);
        std::size_t pd = trace.find("PD;PA");
        ASSERT_NE(pd, std::string::npos);
        // pd + 3 skips "PD;", so drawn runs from the first PA after the pen goes down to the ;PU;
        // that lifts it.
        const std::string drawn = trace.substr(pd + 3, trace.find(";PU;", pd) - pd - 3);
        int numbers = 0;
        // Each PA list holds one more number than it has commas. The first point sits before PD,
        // so 37 points leave 36 pairs, 72 numbers.
        for (std::size_t at = drawn.find("PA"); at != std::string::npos; at = drawn.find("PA", at + 2)) {
            const std::string list = drawn.substr(at + 2, drawn.find(';', at) - at - 2);
            numbers += 1 + static_cast<int>(std::count(list.begin(), list.end(), ','));
        }
        EXPECT_EQ(numbers, 2 * (points - 1));
        // No line may begin with a comma, so no parameter list continues across a line end.
        EXPECT_EQ(plot.find("\n,"), std::string::npos);
    }
}

// The format and byte order set by the first command stay in force for the later queries, which
// carry none of their own.
TEST(SimEngine, TraceBlocksDecodeToNPoints) {
    const int points = 23;
    Engine engine(model_of(1, points));
    EXPECT_TRUE(engine.respond("FMB; LSB; HLD; D14; TRS; WFS").empty());
    for (const char* query : {"OS11C", "OS21C", "OS12C", "OS22C", "OS11R", "OS22R"}) {
        std::vector<uint8_t> data = only_block(engine.respond(query));
        // Each point is one complex value, two doubles, so 23 points give 368 bytes.
        ASSERT_EQ(data.size(), points * 16u) << query;
        for (double v : little_endian_doubles(data)) EXPECT_LT(std::fabs(v), 1.5) << query;
    }
    // The frequency list holds one double per point, from 1e9 to 3e9 Hz.
    std::vector<double> hz = little_endian_doubles(only_block(engine.respond("CTN; OFV")));
    ASSERT_EQ(hz.size(), static_cast<std::size_t>(points));
    EXPECT_DOUBLE_EQ(hz.front(), 1e9);
    EXPECT_DOUBLE_EQ(hz.back(), 3e9);
    // The trace matches what the device model holds, in that byte order.
    std::vector<double> s21 = little_endian_doubles(only_block(engine.respond("OS21C")));
    // Point k fills doubles 2k and 2k+1, so doubles 6 and 7 are the real and imaginary parts of
    // point 3 of the corrected S21 trace.
    EXPECT_EQ(s21[6], engine.device().trace(kS21, true)[3].real());
    EXPECT_EQ(s21[7], engine.device().trace(kS21, true)[3].imag());
    // MSB swaps the bytes; FMA answers in text.
    std::vector<uint8_t> big = only_block(engine.respond("MSB; OS21C"));
    std::vector<uint8_t> little = only_block(engine.respond("LSB; OS21C"));
    // Reversing the first 8 big-endian bytes must give the first 8 little-endian ones.
    std::reverse(big.begin(), big.begin() + 8);
    EXPECT_TRUE(std::equal(big.begin(), big.begin() + 8, little.begin()));
    std::vector<uint8_t> text = only_block(engine.respond("FMA; OFV"));
    // In text format the first frequency reads as the 15 characters 1.000000000E+09.
    EXPECT_EQ(std::string(text.begin(), text.begin() + 15), "1.000000000E+09");
}

// With corrected false, a corrected query (OS11C) gets no reply while a raw one does: 11 points
// give 176 bytes. OS33R gets no reply either.
TEST(SimEngine, RawTracesOnlyWithoutCalibration) {
    Model raw = model_of(2, 11);
    raw.corrected = false;
    Engine engine(raw);
    EXPECT_TRUE(engine.respond("FMB; OS11C").empty());
    EXPECT_EQ(only_block(engine.respond("OS11R")).size(), 11u * 16);
    EXPECT_TRUE(engine.respond("OS33R").empty());
}

// Twelve fields come first from the four channels, each giving its SXX? code and its RDT? delay.
// The delays come from channel_delay_s, printed with four decimals in exponent form. BBZ?, ONP
// (the 101 points), CON? and DSP? follow.
TEST(SimEngine, StatusQueryAnswersOneLineOfTwelveFields) {
    Model model = model_of(1, 101);
    model.channel_delay_s = {1.25e-10, 0.0, 0.0, 3.5e-11};
    Engine engine(model);
    const char* status = "CH1; SXX?; RDT?;CH2; SXX?; RDT?;CH3; SXX?; RDT?;CH4; SXX?; RDT?;BBZ?; ONP; CON?; DSP?";
    EXPECT_EQ(only_line(engine.respond(status)),
              "11;1.2500E-10;21;0.0000E+00;12;0.0000E+00;22;3.5000E-11;5.0000E+01;101;1;2");
    // D14 switches to four channels; the next status shows mode 4.
    engine.respond("FMB; LSB; HLD; D14; TRS; WFS");
    std::string again = only_line(engine.respond(status));
    EXPECT_EQ(again.substr(again.size() - 2), ";4");
}

// Equal models give byte-identical replies on separate engines. Changing only the seed changes the
// S21 data and the identity.
TEST(SimEngine, SameSeedSameBytesOtherSeedOtherDevice) {
    Model a = model_of(2, 64);
    Model b = a;
    b.seed = 2;
    for (const char* command : {"OID", "OHGL", "BMPC; OBMP", "FMB; OS21C"}) {
        EXPECT_EQ(Engine(a).handle_line(command), Engine(a).handle_line(command)) << command;
    }
    EXPECT_NE(Engine(a).handle_line("FMB; OS21C"), Engine(b).handle_line("FMB; OS21C"));
    EXPECT_NE(Engine(a).handle_line("OID"), Engine(b).handle_line("OID"));  // serial number
}

// Tuning moves the filter along the sweep by that share of the sweep's
// centre, on top of what the seed does; the plotted trace moves with it.
TEST(SimEngine, TuningMovesTheFilter) {
    // The sweep runs from 1e9 to 3e9 Hz, so its centre is 2e9. Tuning by 6 percent moves the
    // filter by 1.2e8 Hz, -6 by -1.2e8 and 20 by 4e8, each within 1 Hz. The plot changes while the
    // identity stays the same.
    Model centred = model_of(1, 101);
    for (const double percent : {-6.0, 6.0, 20.0}) {
        SCOPED_TRACE(percent);
        Model tuned = centred;
        tuned.tune_percent = percent;
        EXPECT_NEAR(TwoPort(tuned).centre_hz() - TwoPort(centred).centre_hz(), 2e9 * percent / 100, 1.0);
        EXPECT_NE(Engine(tuned).handle_line("OHGL"), Engine(centred).handle_line("OHGL"));
        EXPECT_EQ(Engine(tuned).handle_line("OID"), Engine(centred).handle_line("OID"));
    }
}

// The filter is passive: no reflection, measured or raw, tops 1, however
// many points, whichever seed, and with the filter tuned off the sweep.
TEST(SimEngine, ReflectionsNeverExceedOne) {
    // 3 point counts, 3 seeds and 2 tunings make 18 devices, each checked on S11 and S22,
    // corrected and raw. std::abs of a complex value is its magnitude.
    for (const int points : {2, 201, 10001})
        for (const uint64_t seed : {1u, 2u, 7u})
            for (const double tune : {0.0, 30.0}) {
                Model model = model_of(1, points);
                model.seed = seed;
                model.tune_percent = tune;
                const TwoPort device(model);
                for (const int parameter : {kS11, kS22})
                    for (const bool corrected : {true, false}) {
                        double largest = 0;
                        for (const Complex& value : device.trace(parameter, corrected))
                            largest = std::max(largest, std::abs(value));
                        EXPECT_LE(largest, 1.0) << points << " points, seed " << seed << ", tune " << tune << ", S"
                                                << parameter << (corrected ? "" : " raw");
                    }
            }
}

// "#288" is '#', one digit giving how many digits the length has, then the length 88, which is 11
// points of 8 bytes. With the closing line feed the wire holds 93 bytes. Likewise 0 gives "#10",
// and 123456789, nine digits, gives "#9123456789".
TEST(SimEngine, BlocksCarryDefiniteLengthHeaders) {
    Engine engine(model_of(1, 11));
    std::vector<uint8_t> wire = engine.handle_line("FMB; OFV");
    EXPECT_EQ(std::string(wire.begin(), wire.begin() + 4), "#288");
    EXPECT_EQ(wire.size(), 4u + 88u + 1u);
    EXPECT_EQ(wire.back(), '\n');
    EXPECT_EQ(block_header(0), "#10");
    EXPECT_EQ(block_header(123456789), "#9123456789");
}

}  // namespace
}  // namespace quelix::sim
