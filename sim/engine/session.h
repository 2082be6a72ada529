// One conversation with a client, independent of the transport: it gathers
// command lines from the bytes received, asks the engine, and turns the
// replies into what goes on the wire — sends, pauses, a close or a stall —
// with the selected faults applied. TCP, UDP (and other front ends) only
// carry out the actions.
#pragma once

#include "engine/engine.h"
#include "engine/faults.h"

#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace quelix::sim {

inline constexpr const char* kGreeting = "100 Connection accepted";
inline constexpr const char* kBadGreeting = "421 Service not available";
inline constexpr const char* kTextBeforeBlock = "DATA FOLLOWS ";
inline constexpr const char* kSecondLine = "+0,\"No error\"";
inline constexpr int kLeadingZeros = 4;
inline constexpr int kSplitPauseMs = 50;
// A line longer than this is thrown away unanswered.
inline constexpr std::size_t kMaxLineLength = 1 << 16;

struct Action {
    enum class Kind {
        send,   // bytes, in one send
        pause,  // ms
        close,  // close the connection now
        stall,  // send nothing more on this connection
    };
    Kind kind = Kind::send;
    std::vector<uint8_t> bytes;
    int ms = 0;
};

// Datagram transports need a block's line end in a send of its own, so
// that no datagram reaches past the data a block reader asks for.
enum class Framing { stream, datagram };

class Session {
public:
    using LineObserver = std::function<void(std::string_view)>;

    Session(Engine& engine, const Faults& faults, LineObserver on_line = {}, Framing framing = Framing::stream);

    // What a new connection sees first (nothing with no-greeting).
    std::vector<Action> greeting() const;
    // Takes received bytes; answers every complete line in them.
    std::vector<Action> receive(std::span<const uint8_t> bytes);

private:
    void answer(std::string_view line, std::vector<Action>& actions);
    void frame(const Reply& reply, std::vector<Action>& actions) const;
    std::string line_end() const { return faults_.crlf ? "\r\n" : "\n"; }

    Engine& engine_;
    Faults faults_;
    LineObserver on_line_;
    Framing framing_;
    std::string pending_;
    bool discarding_ = false;  // inside an over-long line
};

}  // namespace quelix::sim
