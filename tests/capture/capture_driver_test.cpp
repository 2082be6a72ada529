// The capture driver around the command table: colour scheme adjustment,
// bitmap checks, the header text, failures that leave no document.
#include "program/capture.h"
#include "capture_fixture.h"
#include "engine_server.h"
#include "image/dib.h"
#include "display/display_metafile.h"
#include "plot/pen_colours.h"

namespace quelix::test {
namespace {

using CaptureDriver = CaptureTest;

// This helper turns bytes into a string, so documents and replies can be compared and printed as
// text.
std::string as_text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A 24-bit bitmap, which no check reduces.
std::vector<uint8_t> small_bitmap() {
    std::vector<uint8_t> image = make_bmp_image({.width = 5, .height = 3, .bit_count = 24});
    // Every byte after the headers is filled with i*7 (mod 256), so a cut, shifted or padded copy
    // of the pixels would not compare equal.
    for (std::size_t i = kBmpHeadersSize; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7);
    return image;
}

struct BitmapCase {
    const char* name;
    std::string reply_data;
    // This is the value capture() must return: the document length when it succeeds, and -1 when
    // the driver reports a corrupt bitmap.
    int32_t length;  // -1: "Bitmap is Corrupt"
};

class BitmapCheck : public CaptureTest, public ::testing::WithParamInterface<BitmapCase> {};

TEST_P(BitmapCheck, KeepsTheDeclaredSizeOrReportsACorruptBitmap) {
    const BitmapCase& c = GetParam();
    // The script reads the OID line, answers with a VN300A identity, reads the data command and
    // sends the reply as a block. As the expected lines show, this model is asked no colour
    // queries.
    ScriptedAnalyser server({read_line(), send_bytes("VN300A,1,V1.0\n"), read_line(), send_bytes(block_of(c.reply_data))});
    state.settings.tcp_port = server.port();
    set_capture(kCaptureBitmap, kSchemeBlackOnWhite);
    EXPECT_EQ(capture(state), c.length);
    EXPECT_EQ(server.lines(), (std::vector<std::string>{"OID", "BMPB; OBMP"}));
    if (c.length < 0) {
        EXPECT_EQ(host.messages, std::vector<std::string>{kTextBitmapCorrupt});
        EXPECT_FALSE(state.document.present());
        EXPECT_EQ(host.beeps, 1);
    } else {
        // Success means the document is exactly the well-formed bitmap, so any bytes beyond the
        // declared file size must have been dropped.
        EXPECT_EQ(as_text(std::vector<uint8_t>(state.document.bytes().begin(), state.document.bytes().end())),
                  as_text(small_bitmap()));
        EXPECT_TRUE(host.messages.empty());
    }
    EXPECT_FALSE(host.wait_cursor_shown());
    // After success or failure, the socket handle ends at -1.
    EXPECT_EQ(state.link.socket_handle, -1);
}

// Bytes 2 and 3 are the low half of the little-endian BMP file-size field. The upper half stays as
// it was, zero for so small an image, so lying_size(2000) writes 0xD0 and 0x07 and declares 2000
// bytes.
std::string lying_size(uint32_t file_size) {
    std::vector<uint8_t> image = small_bitmap();
    image[2] = static_cast<uint8_t>(file_size);
    image[3] = static_cast<uint8_t>(file_size >> 8);
    return as_text(image);
}

// This size is computed once at static initialisation and is the expected length for the cases
// where the bitmap is kept.
const int32_t kSmallBitmapSize = static_cast<int32_t>(small_bitmap().size());

// FileHeaderOnly keeps just the 14-byte BMP file header. NotABitmap and ShorterIsCorrupt fail on
// content, and the two lying_size cases fail on a declared size that cannot be true.
INSTANTIATE_TEST_SUITE_P(
    Replies, BitmapCheck,
    ::testing::Values(BitmapCase{"Exact", as_text(small_bitmap()), kSmallBitmapSize},
                      BitmapCase{"LongerIsCut", as_text(small_bitmap()) + "trailing bytes", kSmallBitmapSize},
                      BitmapCase{"ShorterIsCorrupt", as_text(small_bitmap()).substr(0, 100), -1},
                      BitmapCase{"DeclaredLongerIsCorrupt", lying_size(2000), -1},
                      // Cut to a size that no longer holds its rows.
                      BitmapCase{"DeclaredShorterThanItsRowsIsCorrupt", lying_size(70), -1},
                      BitmapCase{"NotABitmap", "this is not a bitmap at all, just text", -1},
                      BitmapCase{"FileHeaderOnly", as_text(small_bitmap()).substr(0, 14), -1}),
    [](const auto& info) { return info.param.name; });

// Six colours in an 8-bit bitmap: 4 bits would hold them.
std::vector<uint8_t> six_colour_bitmap() {
    std::vector<uint8_t> image = make_bmp_image({.width = 8, .height = 4, .bit_count = 8, .colours = 256});
    const DibInfo info = parse_dib(image);
    // The pixel indexes i % 6 take only the values 0 to 5, six colours that fit in 4 bits (16
    // entries), yet they are stored at 8 bits.
    for (std::size_t i = info.bits; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i % 6);
    return image;
}

class FewColourBitmap : public CaptureTest, public ::testing::WithParamInterface<int> {};

// Families other than 3 get such a bitmap reduced to 4 bits; family 3
// keeps its bitmaps as they come.
TEST_P(FewColourBitmap, IsReducedExceptOnFamily3) {
    const int family = GetParam();
    sim::Engine analyser(sim_model(family));
    std::vector<ServerStep> steps;
    // The identification depends on the family: family 3 is asked OID and then OEID, while the
    // others are asked only OID. Each reply comes from a sim::Engine of that family, so the driver
    // sees a matching instrument.
    const std::vector<std::string> identity = family == 3 ? std::vector<std::string>{"OID", "OEID"}
                                                          : std::vector<std::string>{"OID"};
    for (const std::string& query : identity) {
        steps.insert(steps.end(), {read_line(), send_bytes(analyser.respond(query).at(0).text + "\n")});
    }
    steps.insert(steps.end(), {read_line(), send_bytes(block_of(as_text(six_colour_bitmap())))});
    ScriptedAnalyser server(steps);
    state.settings.tcp_port = server.port();
    set_capture(kCaptureBitmap, kSchemeBlackOnWhite);
    ASSERT_GT(capture(state), 0) << testing::PrintToString(host.messages);
    const DibInfo info = parse_dib(state.document.bytes());
    EXPECT_EQ(info.bit_count, family == 3 ? 8 : 4);
    EXPECT_EQ(info.width, 8);
    EXPECT_EQ(info.height, 4);
}

INSTANTIATE_TEST_SUITE_P(Families, FewColourBitmap, ::testing::Values(1, 3),
                         [](const auto& info) { return "Family" + std::to_string(info.param); });

struct SchemeCase {
    uint16_t capture_type;
    uint16_t scheme_before;
    std::string data_command;
    uint16_t scheme_after;
};

// Family 2 understands the colour queries, so they show whether the scheme
// is black on white.
TEST_F(CaptureDriver, ColourSchemeAdjustmentsPersist) {
    LoggedSim sim(sim_model(2));
    ASSERT_TRUE(sim.ok()) << sim.error();
    state.settings.tcp_port = sim.port();
    const std::string colours = "DATCOL?; MNUCOL?; LAYCOL?; GRTCOL?";
    // A bitmap with true colour keeps its scheme and asks for BMPT. An unknown scheme (99) is
    // forced to black on white with BMPB. A plot turns true colour into colour on white but leaves
    // 99 as it is.
    const SchemeCase cases[] = {
        {kCaptureBitmap, kSchemeTrueColour, "BMPT; OBMP", kSchemeTrueColour},
        {kCaptureBitmap, 99, "BMPB; OBMP", kSchemeBlackOnWhite},
        {kCapturePlot, kSchemeTrueColour, "OHGL", kSchemeColourOnWhite},
        {kCapturePlot, 99, "OHGL", 99},
    };
    // The first capture sends the identification queries; new_lines() then drops them, so each
    // case checks only its own lines.
    ASSERT_GT(capture(state), 0);  // the identification out of the way
    sim.new_lines();
    for (const SchemeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.capture_type << " " << c.scheme_before);
        set_capture(c.capture_type, c.scheme_before);
        ASSERT_GT(capture(state), 0) << testing::PrintToString(host.messages);
        std::vector<std::string> expected;
        // The four colour queries come first whenever the scheme after the capture is not black on
        // white.
        if (c.scheme_after != kSchemeBlackOnWhite) expected.push_back(colours);
        expected.push_back(c.data_command);
        EXPECT_EQ(sim.new_lines(), expected);
        EXPECT_EQ(state.settings.colour_scheme, c.scheme_after);
    }
}

TEST_F(CaptureDriver, ALinkThatDoesNotOpenKeepsTheShownDocument) {
    state.document.assign({'o', 'l', 'd'});
    state.document_type = kCapturePrinterGraphics;
    state.pgr_header_text = "old header";
    state.settings.tcp_port = 1;              // nothing listens on port 1
    set_capture(kCaptureBitmap, kSchemeColourOnWhite);
    EXPECT_EQ(capture(state), -1);
    EXPECT_EQ(as_text({state.document.bytes().begin(), state.document.bytes().end()}), "old");
    EXPECT_EQ(state.document_type, kCapturePrinterGraphics);
    EXPECT_EQ(state.pgr_header_text, "old header");
    // A link that fails to open sets quiet_link_errors to 1 and gives exactly one message, while
    // the old document, its type and its header stay untouched.
    EXPECT_EQ(state.link.quiet_link_errors, 1);
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_FALSE(host.wait_cursor_shown());
}

TEST_F(CaptureDriver, AFailedTransferKeepsTheShownDocumentAndClosesTheLink) {
    state.document.assign({'o', 'l', 'd'});
    state.document_type = kCapturePlot;
    state.text_view.append_text("old text", 0);
    state.text_view.new_line();
    // The server closes the connection after reading OHGL, so the transfer fails once the link is
    // already open.
    ScriptedAnalyser server({read_line(), send_bytes("5862A,1,V1.0\n"), read_line(), close_connection()});
    state.settings.tcp_port = server.port();
    set_capture(kCapturePlot, kSchemeColourOnWhite);
    EXPECT_EQ(capture(state), -1);
    EXPECT_EQ(server.lines(), (std::vector<std::string>{"OID", "OHGL"}));
    EXPECT_EQ(state.document.length(), 3);
    EXPECT_EQ(state.document_type, kCapturePlot);
    EXPECT_EQ(state.text_view.line_count(), 1);
    EXPECT_EQ(state.link.socket_handle, -1);
    // Unlike a link that never opened, a failed transfer leaves quiet_link_errors at 0; it still
    // keeps the 3-byte document and the single text line.
    EXPECT_EQ(state.link.quiet_link_errors, 0);
    EXPECT_FALSE(host.wait_cursor_shown());
    ASSERT_EQ(host.messages.size(), 1u);  // the link's own report
}

TEST_F(CaptureDriver, AnEmptyColourReplyFailsTheCapture) {
    // With a KX8206 and colour on white, the colour queries are sent. A bare newline as the answer
    // fails the capture before any data command is sent.
    ScriptedAnalyser server({read_line(), send_bytes("KX8206,1,V2.40\n"), read_line(), send_bytes("\n")});
    state.settings.tcp_port = server.port();
    set_capture(kCapturePlot, kSchemeColourOnWhite);
    EXPECT_EQ(capture(state), -1);
    EXPECT_EQ(server.lines(), (std::vector<std::string>{"OID", "DATCOL?; MNUCOL?; LAYCOL?; GRTCOL?"}));
    EXPECT_EQ(host.messages, std::vector<std::string>{"The VNA sent an empty reply to \"DATCOL?; MNUCOL?; LAYCOL?; GRTCOL?\""});
    EXPECT_FALSE(state.document.present());
}

struct ColourCase {
    const char* name;
    std::string reply;
    // These are the instrument colour indexes set_instrument_pen expects for pens 2 to 5.
    std::array<uint32_t, 4> colours;  // of pens 2 to 5
};

class DisplayColourPens : public CaptureTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(DisplayColourPens, TakeTheAnalysersPaletteColours) {
    const ColourCase& c = GetParam();
    ScriptedAnalyser server({read_line(), send_bytes("KX8206,1,V2.40\n"), read_line(), send_bytes(c.reply + "\n"),
                             read_line(), send_bytes(block_of("IN;SP2;PA10,10;PD20,20;"))});
    state.settings.tcp_port = server.port();
    // Pen 1 is preset to {1, 2, 3} to show the capture resets it to instrument colour 0.
    state.plot.pen_colours[1] = {1, 2, 3};
    set_capture(kCapturePlot, kSchemeColourOnWhite);
    ASSERT_GT(capture(state), 0) << testing::PrintToString(host.messages);
    PenColourTable expected = kInitialPenColours;
    set_instrument_pen(expected, 1, 0);
    for (int pen = 2; pen <= 5; ++pen) set_instrument_pen(expected, pen, c.colours[static_cast<std::size_t>(pen - 2)]);
    EXPECT_EQ(state.plot.pen_colours, expected);
}

// A reply with two values leaves pens 4 and 5 at index 0. Here 60, -1 and 48 all end as 47, the
// same as 47 itself.
INSTANTIATE_TEST_SUITE_P(Replies, DisplayColourPens,
                         ::testing::Values(ColourCase{"Four", "3;7;1;12", {3, 7, 1, 12}},
                                           ColourCase{"Two", "3;7", {3, 7, 0, 0}},
                                           ColourCase{"OutOfRange", "60;-1;47;48", {47, 47, 47, 47}}),
                         [](const auto& info) { return info.param.name; });

// The VN300A is not asked for colours, yet pen 1 still becomes black, and pen 2 keeps its preset
// colour.
TEST_F(CaptureDriver, PenOneIsSetEvenWhenTheAnalyserIsNotAsked) {
    ScriptedAnalyser server({read_line(), send_bytes("VN300A,1,V1.0\n"), read_line(),
                             send_bytes(block_of("IN;SP1;PA10,10;PD20,20;"))});
    state.settings.tcp_port = server.port();
    state.plot.pen_colours[1] = {1, 2, 3};
    state.plot.pen_colours[2] = {4, 5, 6};
    set_capture(kCapturePlot, kSchemeColourOnWhite);
    ASSERT_GT(capture(state), 0);
    EXPECT_EQ(server.lines(), (std::vector<std::string>{"OID", "OHGL"}));
    EXPECT_EQ(state.plot.pen_colours[1], kBlack);
    EXPECT_EQ(state.plot.pen_colours[2], (Colour{4, 5, 6}));
}

// Each document type reaches its renderer: graphics into the display
// metafile, text into the text view.
TEST_F(CaptureDriver, TheNewDocumentIsShown) {
    LoggedSim sim(sim_model(2));
    ASSERT_TRUE(sim.ok()) << sim.error();
    state.settings.tcp_port = sim.port();
    // Bitmaps and plots build a display metafile and leave the text view empty.
    for (uint16_t type : {kCaptureBitmap, kCapturePlot}) {
        set_capture(type, kSchemeColourOnWhite);
        ASSERT_GT(capture(state), 0);
        EXPECT_TRUE(has_display_metafile(state.display)) << type;
        EXPECT_EQ(state.text_view.line_count(), 0);
    }
    // Tabular, S2P and service-log captures go to the text view (more than 10 lines) and leave no
    // display metafile.
    for (uint16_t type : {kCaptureTabular, kCaptureS2p, kCaptureServiceLog}) {
        set_capture(type, kSchemeBlackOnWhite);
        ASSERT_GT(capture(state), 0);
        EXPECT_FALSE(has_display_metafile(state.display)) << type;
        EXPECT_GT(state.text_view.line_count(), 10) << type;
    }
}

TEST_F(CaptureDriver, TabularDataOfFamilyThreeWithHeadersOnIsAskedForPlainly) {
    sim::Model model = sim_model(3);
    // With headers on, family 3 is asked HDX? before the data, and the data command stays plain
    // ODAT. The document starts with "##3".
    model.headers_on = true;
    EngineServer server(model);
    state.settings.tcp_port = server.port();
    set_capture(kCaptureTabular, kSchemeBlackOnWhite);
    ASSERT_GT(capture(state), 0);
    EXPECT_EQ(server.lines(), (std::vector<std::string>{"OID", "OEID", "HDX?", "ODAT"}));
    EXPECT_TRUE(document_text().starts_with("##3"));
}

TEST_F(CaptureDriver, ThePrinterGraphicsHeaderComesFromTheAnalyser) {
    // Firmware V2.13 has the header query: the header text must equal the data of the block a
    // fresh engine of the same model sends for OHDR.
    LoggedSim with_header_query(sim_model(1, "V2.13"));
    ASSERT_TRUE(with_header_query.ok()) << with_header_query.error();
    state.settings.tcp_port = with_header_query.port();
    set_capture(kCapturePrinterGraphics, kSchemeBlackOnWhite);
    ASSERT_GT(capture(state), 0);
    sim::Engine oracle(with_header_query.model());
    const std::vector<uint8_t> header = last_block(oracle, {" OHDR "});
    // The block's data only, on the socket as on every link.
    EXPECT_EQ(state.pgr_header_text, as_text(header));
}

TEST_F(CaptureDriver, WithoutAHeaderQueryThePrinterGraphicsHeaderIsCutFromTheTabularData) {
    // Firmware V1.99 gets no header query. The header is cut from the tabular data instead: it
    // runs from "VNA: 5862A MODEL: " to "GATING: OFF" and contains no "PNT" text.
    LoggedSim sim(sim_model(1, "V1.99"));
    ASSERT_TRUE(sim.ok()) << sim.error();
    state.settings.tcp_port = sim.port();
    set_capture(kCapturePrinterGraphics, kSchemeBlackOnWhite);
    ASSERT_GT(capture(state), 0);
    const std::string& header = state.pgr_header_text;
    EXPECT_TRUE(header.starts_with("VNA: 5862A MODEL: ")) << header;
    EXPECT_TRUE(header.ends_with("GATING: OFF")) << header;
    EXPECT_NE(header.find("\r\nDELAY APERTURE"), std::string::npos);
    EXPECT_EQ(header.find("PNT"), std::string::npos);
}

}  // namespace
}  // namespace quelix::test
