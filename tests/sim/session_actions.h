// What the simulator's sessions send, as text, and a model small enough to
// read in a test.
#pragma once

#include "engine/session.h"

#include <string>
#include <string_view>
#include <vector>

namespace quelix::sim {

inline std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The bytes of every send among `actions`, in order.
inline std::string sent(const std::vector<Action>& actions) {
    std::string out;
    for (const Action& a : actions) {
        if (a.kind == Action::Kind::send) out.append(a.bytes.begin(), a.bytes.end());
    }
    return out;
}

inline Model small_model() {
    Model m;
    m.points = 3;
    return m;
}

}  // namespace quelix::sim
