// The quelix-sim command line.
#pragma once

#include "engine/faults.h"
#include "engine/model.h"

#include <optional>
#include <string>
#include <vector>

namespace quelix::sim {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int tcp_port = 0;       // 0 picks a free port
    int udp_port = -1;      // -1: no UDP; 0 picks a free port
    Model model;
    Faults faults;
    std::string log_path;   // every received command line is appended here
    bool vxi11 = false;     // also serve VXI-11, registered with the portmapper
    bool adapter = false;   // also serve a GPIB adapter on TCP and a pseudo-terminal
    int adapter_port = 0;   // its TCP port; 0 picks a free one
    bool help = false;
};

extern const char* const kUsage;

// Parses the arguments after the program name; on failure returns nothing
// and says why in error.
std::optional<ServerOptions> parse_server_options(const std::vector<std::string>& args, std::string& error);

}  // namespace quelix::sim
