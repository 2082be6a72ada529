// One capture per row of the command table against quelix-sim, for every
// model family: the commands the analyser received and the document bytes.
#include "program/capture.h"
#include "capture/s2p_capture.h"
#include "capture_fixture.h"
#include "image/dib.h"
#include "image/dib_depth.h"

namespace quelix::test {
namespace {

// The colour query line that families 1 and 2 receive only in rows with a colour scheme (families
// 0 and 3 never get it); it is compared with a received log line as a whole string, spaces and
// semicolons included.
const std::string kColours = "DATCOL?; MNUCOL?; LAYCOL?; GRTCOL?";
// Held as a std::string so it can sit in Row::commands and be compared with row.commands.front()
// to single out the S2P rows.
const std::string kS2pStatus(kS2pStatusQuery);

// One capture setting and the exact command lines the simulator must log for it, in order.
struct Row {
    uint16_t capture_type;
    uint16_t colour_scheme;
    std::vector<std::string> commands;  // after the identification
};

struct FamilyTable {
    int family;
    std::vector<std::string> identification;  // sent once (every time for family 0)
    // True only for family 0; for the others the identification lines are expected before the
    // first row alone, because every row runs on the same program state and simulator.
    bool identifies_every_time;
    std::vector<Row> rows;
};

// Printer graphics takes its header from the analyser's own header query
// where there is one, else from the tabular data.
const std::vector<FamilyTable>& tables() {
    // Built once and shared by every instantiation; the test indexes it with GetParam(), so entry
    // i must be family i to match the values 0 to 3 given at instantiation.
    static const std::vector<FamilyTable> kTables = {
        {0, {"OID"}, true,
         {{kCaptureBitmap, kSchemeColourOnWhite, {"BMPC; OBMP"}},
          {kCaptureBitmap, kSchemeTrueColour, {"BMPT; OBMP"}},
          {kCaptureBitmap, kSchemeBlackOnWhite, {"BMPB; OBMP"}},
          {kCapturePlot, kSchemeColourOnWhite, {"OHGL"}},
          {kCapturePrinterGraphics, kSchemeColourOnWhite, {"*CLS; ODAT", "BMPC; OBMP"}},
          {kCapturePrinterGraphics, kSchemeBlackOnWhite, {"*CLS; ODAT", "BMPB; OBMP"}},
          {kCaptureTabular, kSchemeBlackOnWhite, {"ODAT"}},
          {kCaptureS2p, kSchemeBlackOnWhite,
           {kS2pStatus, "FMB; LSB; HLD; D14; TRS; WFS", "OS11C", "OS21C", "OS12C", "OS22C", "CTN; OFV"}},
          {kCaptureServiceLog, kSchemeBlackOnWhite, {"OSL"}}}},
        {1, {"OID"}, false,
         {{kCaptureBitmap, kSchemeColourOnWhite, {kColours, "BMPC; OBMP"}},
          {kCaptureBitmap, kSchemeTrueColour, {kColours, "BMPT; OBMP"}},
          {kCaptureBitmap, kSchemeBlackOnWhite, {"BMPB; OBMP"}},
          {kCapturePlot, kSchemeColourOnWhite, {kColours, "OHGL"}},
          {kCapturePrinterGraphics, kSchemeColourOnWhite, {kColours, " OHDR ", "BMPC; OBMP"}},
          {kCapturePrinterGraphics, kSchemeBlackOnWhite, {" OHDR ", "BMPB; OBMP"}},
          {kCaptureTabular, kSchemeColourOnWhite, {kColours, "ODAT"}},
          {kCaptureS2p, kSchemeBlackOnWhite,
           {kS2pStatus, "FMB; LSB; HLD; D14; TRS; WFS", "OS11C", "OS21C", "OS12C", "OS22C", "CTN; OFV"}},
          {kCaptureServiceLog, kSchemeBlackOnWhite, {"FMT1; OSL"}}}},
        {2, {"OID"}, false,
         {{kCaptureBitmap, kSchemeColourOnWhite, {kColours, "BMPC; OBMP"}},
          {kCaptureBitmap, kSchemeTrueColour, {kColours, "BMPT; OBMP"}},
          {kCaptureBitmap, kSchemeBlackOnWhite, {"BMPB; OBMP"}},
          {kCapturePlot, kSchemeBlackOnWhite, {"OHGL"}},
          {kCapturePrinterGraphics, kSchemeColourOnWhite, {kColours, " OHDR ", "BMPC; OBMP"}},
          {kCapturePrinterGraphics, kSchemeBlackOnWhite, {" OHDR ", "BMPB; OBMP"}},
          {kCaptureTabular, kSchemeBlackOnWhite, {"ODAT"}},
          {kCaptureS2p, kSchemeBlackOnWhite,
           {kS2pStatus, "FMB; LSB; HLD; D14; TRS; WFS", "OS11C", "OS21C", "OS12C", "OS22C", "CTN; OFV"}},
          {kCaptureServiceLog, kSchemeColourOnWhite, {kColours, "FMT1; OSL"}}}},
        {3, {"OID", "OEID"}, false,
         {{kCaptureBitmap, kSchemeColourOnWhite, {"BMPC; OBMP"}},
          {kCaptureBitmap, kSchemeTrueColour, {"BMPT; OBMP"}},
          {kCaptureBitmap, kSchemeBlackOnWhite, {"BMPB; OBMP"}},
          {kCapturePlot, kSchemeColourOnWhite, {"OHGL"}},
          {kCapturePrinterGraphics, kSchemeColourOnWhite, {" OHDR ", "BMPC; OBMPA"}},
          {kCapturePrinterGraphics, kSchemeBlackOnWhite, {" OHDR ", "BMPB; OBMPA"}},
          {kCaptureTabular, kSchemeBlackOnWhite, {"HDX?", "HD1;ODAT;HD0"}},
          {kCaptureS2p, kSchemeBlackOnWhite, {"OS2P"}},
          {kCaptureServiceLog, kSchemeBlackOnWhite, {"OSL"}}}},
    };
    return kTables;
}

// What the document must hold: the block the analyser sent, a bitmap cut to
// its declared size and, except on family 3, reduced to 4 bits.
std::vector<uint8_t> expected_document(uint16_t capture_type, int family, std::vector<uint8_t> block) {
    // Plot, tabular, S2P and service log documents are expected to equal the analyser's block byte
    // for byte.
    if (capture_type != kCaptureBitmap && capture_type != kCapturePrinterGraphics) return block;
    // The first parse reads the bitmap's declared file size; bytes past it are cut, and the buffer
    // is parsed again so info describes the resized buffer that reduce_to_4bit then works on.
    DibInfo info = parse_dib(block);
    block.resize(info.file_size);
    info = parse_dib(block);
    if (family != 3) reduce_to_4bit(block, info);
    return block;
}

// The parameter is both the index into tables() and the family number.
class CaptureTable : public CaptureTest, public ::testing::WithParamInterface<int> {};

TEST_P(CaptureTable, EveryRowSendsItsCommandsAndKeepsTheAnalysersData) {
    const FamilyTable& table = tables()[static_cast<std::size_t>(GetParam())];
    // One simulator process serves every row, so its log grows across rows and new_lines() splits
    // it per capture.
    LoggedSim sim(sim_model(table.family));
    ASSERT_TRUE(sim.ok()) << sim.error();
    state.settings.tcp_port = sim.port();
    // The oracle runs the same model and is fed the same lines in the same order as the simulator,
    // so its last block equals what the simulator sent.
    sim::Engine oracle(sim.model());
    bool first = true;
    for (const Row& row : table.rows) {
        SCOPED_TRACE(testing::Message() << "capture type " << row.capture_type << ", scheme " << row.colour_scheme);
        set_capture(row.capture_type, row.colour_scheme);
        // capture returns the document length, positive on success; on failure host.messages is
        // printed to show why.
        const int32_t length = capture(state);
        ASSERT_GT(length, 0) << testing::PrintToString(host.messages);
        EXPECT_EQ(state.document.length(), length);
        // The document buffer keeps a zero byte just past its last byte, so data()[length] is
        // readable.
        EXPECT_EQ(state.document.data()[length], 0) << "the zero byte after the document";

        std::vector<std::string> expected = (first || table.identifies_every_time) ? table.identification
                                                                                   : std::vector<std::string>{};
        expected.insert(expected.end(), row.commands.begin(), row.commands.end());
        // Only the lines logged since the previous row, so each row is checked on its own.
        const std::vector<std::string> received = sim.new_lines();
        EXPECT_EQ(received, expected);
        first = false;

        // Replayed before the S2P skip below so the oracle's engine stays in step with the
        // simulator's for later rows.
        std::vector<uint8_t> block = last_block(oracle, received);
        // S2P documents are text built from several replies, not one block, so only their opening
        // is checked.
        if (row.commands.front() == kS2pStatus) {
            EXPECT_TRUE(document_text().starts_with("! DATE  "));
            continue;
        }
        const auto document = state.document.bytes();
        EXPECT_EQ(std::vector<uint8_t>(document.begin(), document.end()),
                  expected_document(row.capture_type, table.family, std::move(block)));
    }
    // front() is reached only when the list is not empty, since gtest streams the message only
    // when the expectation fails.
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    EXPECT_FALSE(host.wait_cursor_shown());
}

// Names each instance after its family, e.g. Families/CaptureTable.EveryRow…/Family2.
INSTANTIATE_TEST_SUITE_P(Families, CaptureTable, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return "Family" + std::to_string(info.param); });

}  // namespace
}  // namespace quelix::test
