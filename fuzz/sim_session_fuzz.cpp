// The simulator's command input: whatever bytes a client sends, the session
// gathers lines and the engine answers without crashing or reading out of
// bounds. The first byte picks the family and a few faults.
#include "engine/session.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    quelix::sim::Model model;
    model.family = data[0] & 3;
    model.points = 5;
    quelix::sim::Faults faults;
    faults.split_header = (data[0] & 4) != 0;
    faults.crlf = (data[0] & 8) != 0;
    faults.truncate = (data[0] & 16) != 0;
    faults.two_lines = (data[0] & 32) != 0;
    quelix::sim::Engine engine(model);
    quelix::sim::Session session(engine, faults, {}, (data[0] & 64) ? quelix::sim::Framing::datagram
                                                                     : quelix::sim::Framing::stream);
    session.greeting();
    session.receive({data + 1, size - 1});
    return 0;
}
