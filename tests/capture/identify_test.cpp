// Identification: family, model name, firmware version and the flags they
// set, and what the flags change on the wire.
#include "program/capture.h"
#include "capture/identify_analyser.h"
#include "capture_fixture.h"

#include <cstring>

namespace quelix::test {
namespace {

// One identity reply and what reading it must give: the family number, the model name as text, the
// firmware version as a float, and the three flags, each written as 0 or 1.
struct IdentityCase {
    const char* reply;
    uint16_t family;
    const char* model_name;
    float version;
    uint16_t fmt1_service_log, colour_queries, header_query;
};

class IdentityReply : public ::testing::TestWithParam<IdentityCase> {};

// The family is looked up first and stored, then read_identity_reply fills in the rest; the
// family-0 cases expect an empty name and version 0, so an unknown family leaves the rest of the
// reply unread.
TEST_P(IdentityReply, GivesFamilyNameVersionAndFlags) {
    const IdentityCase& c = GetParam();
    AnalyserIdentity identity;
    identity.model_family = family_for_identity(c.reply);
    read_identity_reply(identity, c.reply);
    EXPECT_EQ(identity.model_family, c.family);
    EXPECT_STREQ(identity.model_name.data(), c.model_name);
    // The last byte of the name array must remain the terminator, even when a reply longer than
    // the array is cut to fit.
    EXPECT_EQ(identity.model_name.back(), '\0');
    // The comparison is exact: each expected version is the float literal itself, so parsing must
    // land on that same single-precision value.
    EXPECT_EQ(identity.firmware_version, c.version);
    EXPECT_EQ(identity.use_fmt1_service_log, c.fmt1_service_log);
    EXPECT_EQ(identity.use_colour_queries, c.colour_queries);
    EXPECT_EQ(identity.use_header_query, c.header_query);
}

// Family 1 turns on the service-log and colour flags at 2.00 (1.999f stays below that), and the
// header flag above 2.125 (2.125 gives 0, 2.13 gives 1). Family 2 sets all three flags even at
// V1.0. Family 3 sets only the header flag, whatever the version. A dotted third part adds a tenth
// of itself: V3.1.4 gives 3.1 plus 0.4·0.1. "VERS" has four letters before the number, so the
// version stays 0 and every flag stays off.
INSTANTIATE_TEST_SUITE_P(
    Replies, IdentityReply,
    ::testing::Values(
        IdentityCase{"5862A,004711,V1.99", 1, "5862A", 1.99f, 0, 0, 0},
        // 1.999 in single precision does not pass the threshold.
        IdentityCase{"5862A,004711,V1.999", 1, "5862A", 1.999f, 0, 0, 0},
        IdentityCase{"5862A,004711,V2.00", 1, "5862A", 2.0f, 1, 1, 0},
        IdentityCase{"5862A,004711,V2.125", 1, "5862A", 2.125f, 1, 1, 0},
        IdentityCase{"5862A,004711,V2.13", 1, "5862A", 2.13f, 1, 1, 1},
        // Up to three letters before the number, each skipped while it is one.
        IdentityCase{"5862A,004711,REV2.5", 1, "5862A", 2.5f, 1, 1, 1},
        IdentityCase{"5862A,004711,VERS2.5", 1, "5862A", 0.0f, 0, 0, 0},
        IdentityCase{"KX8206XYZ,1,V1.0", 2, "KX8206XYZ", 1.0f, 1, 1, 1},
        IdentityCase{"KX8406B,004711,OPT 2 4 12,V3.1.4", 3, "KX8406B", 3.1f + static_cast<float>(0.4 * 0.1), 0, 0, 1},
        IdentityCase{"KX8406B,1,V1.5.2", 3, "KX8406B", 1.5f + static_cast<float>(0.2 * 0.1), 0, 0, 1},
        IdentityCase{"KX8406B,1,V3.10", 3, "KX8406B", 3.1f, 0, 0, 1},
        // Without a comma the whole reply names the model, cut to 15.
        IdentityCase{"58ABCDEFGHIJKLMNOPQRS", 1, "58ABCDEFGHIJKLM", 0.0f, 0, 0, 0},
        IdentityCase{"5862A,004711,", 1, "5862A", 0.0f, 0, 0, 0},
        // Unknown makes are not read at all.
        IdentityCase{"VN300A,004711,V2.50", 0, "", 0.0f, 0, 0, 0},
        IdentityCase{"", 0, "", 0.0f, 0, 0, 0},
        IdentityCase{"5", 0, "", 0.0f, 0, 0, 0},
        IdentityCase{"KX84", 0, "", 0.0f, 0, 0, 0}));

// The family is stored directly here. The dotted version is built as a sum, so it is checked to
// within 1e-6 of 3.14 instead of exactly.
TEST(IdentityReply, FamilyThreeVersionIsCloseToTheDottedValue) {
    AnalyserIdentity identity;
    identity.model_family = 3;
    read_identity_reply(identity, "KX8406B,1,V3.1.4");
    EXPECT_NEAR(identity.firmware_version, 3.14f, 1e-6f);
}

using Identification = CaptureTest;

// What the firmware of a 58-series analyser changes: colour queries from
// 2.00 on, the formatted service log from 2.00 on, the header query above 2.125.
struct FirmwareCase {
    // The firmware text the simulated analyser reports in its identity reply.
    const char* firmware;
    // The lines expected after "OID" for a printer-graphics capture, in the order they are sent.
    std::vector<std::string> printer_graphics;
    // The single line expected for a service-log capture, which follows the first capture on the
    // same analyser.
    std::string service_log;
};

class FirmwareFlags : public CaptureTest, public ::testing::WithParamInterface<FirmwareCase> {};

// Two captures run against one analyser. The second one's lines hold no "OID", so the identity
// read during the first capture decides the second capture's commands too.
TEST_P(FirmwareFlags, DecideTheCommandsOfFamilyOne) {
    const FirmwareCase& c = GetParam();
    LoggedSim sim(sim_model(1, c.firmware));
    ASSERT_TRUE(sim.ok()) << sim.error();
    state.settings.tcp_port = sim.port();
    set_capture(kCapturePrinterGraphics, kSchemeColourOnWhite);
    ASSERT_GT(capture(state), 0) << testing::PrintToString(host.messages);
    std::vector<std::string> expected{"OID"};
    expected.insert(expected.end(), c.printer_graphics.begin(), c.printer_graphics.end());
    EXPECT_EQ(sim.new_lines(), expected);
    // The header text must be filled on all three firmware paths, including the two that never
    // send OHDR.
    EXPECT_FALSE(state.pgr_header_text.empty());
    set_capture(kCaptureServiceLog, kSchemeBlackOnWhite);
    ASSERT_GT(capture(state), 0);
    EXPECT_EQ(sim.new_lines(), std::vector<std::string>{c.service_log});
}

// All four colour queries go out as one line, ahead of the printer-graphics commands.
const std::string kColours = "DATCOL?; MNUCOL?; LAYCOL?; GRTCOL?";

// V1.99 sends neither the colours nor FMT1. V2.00 adds both but still clears and reads with "*CLS;
// ODAT". V2.13 replaces that line with " OHDR ", blanks included. Each test is named by its case
// index.
INSTANTIATE_TEST_SUITE_P(Versions, FirmwareFlags,
                         ::testing::Values(FirmwareCase{"V1.99", {"*CLS; ODAT", "BMPC; OBMP"}, "OSL"},
                                           FirmwareCase{"V2.00", {kColours, "*CLS; ODAT", "BMPC; OBMP"}, "FMT1; OSL"},
                                           FirmwareCase{"V2.13", {kColours, " OHDR ", "BMPC; OBMP"}, "FMT1; OSL"}),
                         [](const auto& info) { return std::to_string(info.index); });

// The identity from the family-2 analyser is kept once that analyser has gone. The family-3
// analyser that follows is not asked "OID", and it is sent "FMT1; OSL" because the stored identity
// is still family 2, whose flags call for FMT1.
TEST_F(Identification, HappensOncePerRunEvenWhenAnotherAnalyserIsConnected) {
    set_capture(kCaptureServiceLog, kSchemeBlackOnWhite);
    {
        LoggedSim first(sim_model(2));
        ASSERT_TRUE(first.ok()) << first.error();
        state.settings.tcp_port = first.port();
        ASSERT_GT(capture(state), 0);
        EXPECT_EQ(first.log(), (std::vector<std::string>{"OID", "FMT1; OSL"}));
    }
    LoggedSim second(sim_model(3));
    ASSERT_TRUE(second.ok()) << second.error();
    state.settings.tcp_port = second.port();
    ASSERT_GT(capture(state), 0);
    EXPECT_EQ(second.log(), (std::vector<std::string>{"FMT1; OSL"}));
    EXPECT_EQ(state.identity.model_family, 2);
    EXPECT_STREQ(state.identity.model_name.data(), "KX8206");
}

// A family-0 identity is not stored, so each capture begins with "OID" again, and the service log
// goes out without FMT1.
TEST_F(Identification, AnUnknownAnalyserIsAskedAgainAtEveryCapture) {
    LoggedSim sim(sim_model(0));
    ASSERT_TRUE(sim.ok()) << sim.error();
    state.settings.tcp_port = sim.port();
    set_capture(kCaptureServiceLog, kSchemeBlackOnWhite);
    ASSERT_GT(capture(state), 0);
    ASSERT_GT(capture(state), 0);
    EXPECT_EQ(sim.log(), (std::vector<std::string>{"OID", "OSL", "OID", "OSL"}));
    EXPECT_EQ(state.identity.model_family, 0);
    EXPECT_EQ(state.identity.firmware_version, 0.0f);
    // Its reply still says what it is, for file names and metadata.
    ASSERT_TRUE(state.capture_origin);
    EXPECT_EQ(state.capture_origin->analyser.model, "VN300A");
    EXPECT_EQ(state.capture_origin->analyser.firmware, "V1.40");
}

// Family 3 is also asked "OEID". The name and the dotted version come from that reply, while
// capture_origin keeps the firmware exactly as the analyser wrote it.
TEST_F(Identification, FamilyThreeIsNamedByItsExtendedIdentity) {
    LoggedSim sim(sim_model(3));
    ASSERT_TRUE(sim.ok()) << sim.error();
    state.settings.tcp_port = sim.port();
    set_capture(kCapturePlot, kSchemeColourOnWhite);
    ASSERT_GT(capture(state), 0);
    EXPECT_EQ(sim.log(), (std::vector<std::string>{"OID", "OEID", "OHGL"}));
    EXPECT_STREQ(state.identity.model_name.data(), "KX8406B");
    EXPECT_NEAR(state.identity.firmware_version, 3.14f, 1e-6f);
    ASSERT_TRUE(state.capture_origin);
    EXPECT_EQ(state.capture_origin->analyser.model, "KX8406B");
    EXPECT_EQ(state.capture_origin->analyser.firmware, "V3.1.4");
    EXPECT_EQ(state.capture_origin->capture_type, kCapturePlot);
}

}  // namespace
}  // namespace quelix::test
