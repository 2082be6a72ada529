// The simulated "++ command" adapter: which lines command it, escaping,
// replies held until read, auto-read mode, device clear and its faults.
#include "engine/adapter_emulation.h"
#include "sim/session_actions.h"

#include <gtest/gtest.h>

namespace quelix::sim {
namespace {

Faults faults(const char* list) {
    std::string error;
    return *parse_faults(list, error);
}

class SimAdapter : public ::testing::Test {
protected:
    std::string send(AdapterEmulation& adapter, std::string_view text) { return sent(adapter.receive(bytes(text))); }

    Engine engine{small_model()};
    std::vector<std::string> seen;
    Session::LineObserver observe = [this](std::string_view line) { seen.emplace_back(line); };
};

TEST_F(SimAdapter, RepliesWaitForARead) {
    AdapterEmulation adapter(engine, Faults{}, observe);
    EXPECT_EQ(send(adapter, "++ver\r\n"), std::string(kAdapterVersion) + "\r\n");
    EXPECT_EQ(send(adapter, "++eos 3\nONP\x1b\n\n"), "");
    EXPECT_EQ(send(adapter, "++read eoi\n"), "3\n");
    EXPECT_EQ(send(adapter, "++read eoi\n"), "");  // nothing left: the read times out empty
    // Without ++eos 3 the adapter ends data with CR LF itself.
    EXPECT_EQ(send(adapter, "++eos 0\nONP\n++read eoi\n"), "3\n");
}

TEST_F(SimAdapter, EscapedBytesAreDataAndPlainPlusesCommand) {
    AdapterEmulation adapter(engine, Faults{}, observe);
    send(adapter, "++eos 3\n");
    // Escaped: "++ver" as data, a CR inside it, an ESC; the analyser gets them.
    EXPECT_EQ(send(adapter, "\x1b+\x1b+ver\x1b\n\nA\x1b\rB\x1b\x1b\x1b\n\n+\x1b+x\x1b\n\n"), "");
    EXPECT_EQ(seen, (std::vector<std::string>{"++eos 3", "++ver", "A\rB\x1b", "++x"}));
    EXPECT_EQ(adapter.commands(), std::vector<std::string>{"++eos 3"});
}

TEST_F(SimAdapter, AutoReadAndDeviceClear) {
    AdapterEmulation adapter(engine, faults("adapter-auto"), observe);
    EXPECT_TRUE(adapter.auto_read());
    EXPECT_EQ(send(adapter, "++eos 3\nONP\x1b\n\n"), "3\n");
    EXPECT_EQ(send(adapter, "++auto 0\nONP\x1b\n\n"), "");
    EXPECT_FALSE(adapter.auto_read());
    // A device clear drops the reply and a half-sent command.
    EXPECT_EQ(send(adapter, "O\x1b\n\nON\n++clr\nP\x1b\n\n++read eoi\n"), "");
}

TEST_F(SimAdapter, AdapterFaults) {
    AdapterEmulation stray(engine, faults("adapter-stray"));
    EXPECT_EQ(sent(stray.connected()), kAdapterStrayBytes);
    EXPECT_TRUE(AdapterEmulation(engine, Faults{}).connected().empty());

    AdapterEmulation slow(engine, faults("adapter-slow"));
    const std::vector<Action> actions = slow.receive(bytes("++ver\n"));
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].kind, Action::Kind::pause);
    EXPECT_EQ(actions[0].ms, kAdapterSlowMs);

    // A long read loses its last byte (here a block's line feed), a short
    // one keeps it.
    Model ten = small_model();
    ten.points = 10;
    Engine larger(ten);
    AdapterEmulation lossy(larger, faults("adapter-drop-last"));
    send(lossy, "++eos 3\nFMB\x1b\n\n");
    const std::string list = send(lossy, "OFV\x1b\n\n++read eoi\n");
    EXPECT_EQ(list.substr(0, 4), "#280");
    EXPECT_EQ(list.size(), 4u + 80u);
    EXPECT_EQ(send(lossy, "ONP\x1b\n\n++read eoi\n"), "10\n");
}

}  // namespace
}  // namespace quelix::sim
