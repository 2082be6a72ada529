// The transport-independent session: lines gathered from pieces, and the
// actions each fault produces.
#include "engine/session.h"
#include "sim/session_actions.h"

#include <gtest/gtest.h>

namespace quelix::sim {
namespace {

TEST(SimSession, GathersLinesFromPiecesAndDropsOverlongOnes) {
    Engine engine(small_model());
    std::vector<std::string> seen;
    Session session(engine, Faults{}, [&](std::string_view line) { seen.emplace_back(line); });
    EXPECT_TRUE(session.receive(bytes("O")).empty());
    EXPECT_TRUE(session.receive(bytes("N")).empty());
    // The first "ONP" only completes with "P\r\n". A second full line follows, and "ON" stays
    // pending. Each completed line is answered with "3\n", matching the small model's three
    // points.
    EXPECT_EQ(sent(session.receive(bytes("P\r\nONP\nON"))), "3\n3\n");
    std::string huge(kMaxLineLength + 10, 'A');
    // The overlong text joins the pending "ON" and exceeds kMaxLineLength, so the line is dropped.
    // It sends nothing, now or when its newline arrives.
    EXPECT_TRUE(session.receive(bytes(huge)).empty());
    EXPECT_EQ(sent(session.receive(bytes("\nP\n"))), "");  // "P" alone is unknown
    // The line callback sees only complete lines within the limit, including unknown ones; the
    // dropped overlong line never reaches it.
    EXPECT_EQ(seen, (std::vector<std::string>{"ONP", "ONP", "P"}));
}

TEST(SimSession, FaultsShapeTheActions) {
    Engine engine(small_model());
    // Each call builds a fresh session with no line callback. It dereferences the parse result, so
    // every list passed here must parse.
    auto actions_for = [&](const char* list, const char* line, Framing framing = Framing::stream) {
        std::string error;
        Faults faults = *parse_faults(list, error);
        Session session(engine, faults, {}, framing);
        return session.receive(bytes(std::string(line) + "\n"));
    };
    // One send per byte.
    std::vector<Action> each = actions_for("byte-by-byte", "ONP");
    // The reply "3\n" goes out as two sends, one per byte.
    ASSERT_EQ(each.size(), 2u);
    EXPECT_EQ(each[0].bytes, bytes("3"));
    // The delay comes first; split-header parts with a pause between them.
    std::vector<Action> split = actions_for("delay=7,split-header", "FMB; OFV");
    ASSERT_EQ(split.size(), 4u);
    EXPECT_EQ(split[0].kind, Action::Kind::pause);
    EXPECT_EQ(split[0].ms, 7);
    EXPECT_EQ(split[1].bytes, bytes("#"));
    EXPECT_EQ(split[2].kind, Action::Kind::pause);
    // The header "#224" is split after '#', and the rest starts with the length digits: two digits
    // giving 24 data bytes.
    EXPECT_EQ(std::string(split[3].bytes.begin(), split[3].bytes.begin() + 3), "224");
    // Truncate and close end the reply with a stall or a close.
    EXPECT_EQ(actions_for("truncate", "FMB; OFV").back().kind, Action::Kind::stall);
    EXPECT_EQ(actions_for("close-mid-reply", "FMB; OFV").back().kind, Action::Kind::close);
    // The 4-byte header goes out with 12 of the 24 data bytes, and then the connection closes.
    EXPECT_EQ(sent(actions_for("close-mid-reply", "FMB; OFV")).size(), 4u + 12);
    // Datagrams: a block's line end goes alone.
    std::vector<Action> datagram = actions_for("crlf", "FMB; OFV", Framing::datagram);
    // With datagram framing, header and data share the first datagram, and the CRLF ending (from
    // the crlf fault) travels alone.
    ASSERT_EQ(datagram.size(), 2u);
    EXPECT_EQ(datagram[0].bytes.size(), 4u + 24);
    EXPECT_EQ(datagram[1].bytes, bytes("\r\n"));
}

TEST(SimSession, GreetingAndFaultListParsing) {
    Engine engine(small_model());
    std::string error;
    EXPECT_EQ(sent(Session(engine, Faults{}).greeting()), "100 Connection accepted\n");
    // no-greeting suppresses the greeting entirely. bad-greeting swaps in a refusal line, and crlf
    // changes its ending.
    EXPECT_TRUE(Session(engine, *parse_faults("no-greeting", error)).greeting().empty());
    EXPECT_EQ(sent(Session(engine, *parse_faults("bad-greeting,crlf", error)).greeting()),
              "421 Service not available\r\n");
    // Empty entries between commas are skipped, and delay=0 is accepted.
    Faults all = *parse_faults(",crlf,,delay=0,stall,", error);
    EXPECT_TRUE(all.crlf && all.stall);
    // These lists are rejected: an unknown name after a valid one, a delay with no value or a
    // non-numeric one, a delay above 60000, and a wrongly capitalised name. Each error mentions
    // "unknown fault".
    for (const char* bad : {"crlf,nope", "delay=", "delay=x", "delay=60001", "Crlf"}) {
        EXPECT_FALSE(parse_faults(bad, error).has_value()) << bad;
        EXPECT_NE(error.find("unknown fault"), std::string::npos);
    }
}

}  // namespace
}  // namespace quelix::sim
