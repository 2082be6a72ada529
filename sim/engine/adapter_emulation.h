// A "++ command" GPIB adapter in front of the simulated analyser: the host
// sends lines that either command the adapter ("++...") or carry data for
// the analyser, with CR, LF, ESC and "+" escaped by ESC; the analyser's
// replies wait in its output until the host asks for them with "++read"
// (or, in auto-read mode, go back at once), as on GPIB. The adapter keeps
// its state from one connection to the next, as the device would.
#pragma once

#include "engine/session.h"

#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quelix::sim {

inline constexpr const char* kAdapterVersion = "quelix-sim GPIB adapter version 1.0";
// What an adapter left with stray bytes in its buffer sends a new client.
inline constexpr const char* kAdapterStrayBytes = "STRAY 1,2,3\r\n#9000";
// How long the slow adapter takes over each "++" command.
inline constexpr int kAdapterSlowMs = 200;
// A read longer than this loses its last byte with adapter-drop-last.
inline constexpr std::size_t kAdapterLongRead = 64;

class AdapterEmulation {
public:
    AdapterEmulation(Engine& engine, const Faults& faults, Session::LineObserver on_line = {});

    // What a client sees as it connects (the stray bytes of that fault).
    std::vector<Action> connected() const;
    // Takes bytes from the host; what goes back.
    std::vector<Action> receive(std::span<const uint8_t> bytes);

    // The "++" commands received, without their line ends; the line
    // observer sees them too, in order with the analyser's lines.
    const std::vector<std::string>& commands() const { return commands_; }
    bool auto_read() const { return auto_read_; }

private:
    // One GPIB message of the analyser, up to EOI; incomplete when the
    // analyser stopped talking inside it.
    struct Message {
        std::vector<Action> actions;
        bool complete = true;
    };

    void end_line(std::vector<Action>& out);
    void command(const std::string& line, std::vector<Action>& out);
    void to_analyser(const std::string& data);
    void read_message(std::vector<Action>& out);

    Engine& engine_;
    Faults faults_;
    Session::LineObserver on_line_;
    std::unique_ptr<Session> analyser_;
    std::deque<Message> output_;
    std::string line_;
    std::size_t plain_pluses_ = 0;  // unescaped "+" at the start of line_
    bool escaped_ = false;
    bool auto_read_ = false;
    int eos_ = 0;  // 0 CR LF, 1 CR, 2 LF, 3 nothing appended to data
    std::vector<std::string> commands_;
};

}  // namespace quelix::sim
