// quelix-cli as a user runs it: the real executable with an argument list,
// its own settings file in a fresh directory, and a simulator to talk to.
#pragma once

#include "support/run_process.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quelix::test {

class CliRunner {
public:
    // `settings` and the files the tool writes live in dir.
    ProcessResult cli(std::vector<std::string> args) const {
        args.insert(args.end(), {"--settings", settings_path()});
        return run_process(QUELIX_CLI_PATH, args);
    }

    // The arguments of capture -o NAME over TCP to the simulator, with the
    // extra options and the settings file.
    std::vector<std::string> capture_arguments(const SimProcess& sim, const std::string& name,
                                               const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> args{"capture",   "-o",   path(name), "--protocol", "tcp", "--ip",
                                      "127.0.0.1", "--port", std::to_string(sim.tcp_port())};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"--settings", settings_path()});
        return args;
    }

    ProcessResult capture(const SimProcess& sim, const std::string& name,
                          const std::vector<std::string>& extra = {}) const {
        return run_process(QUELIX_CLI_PATH, capture_arguments(sim, name, extra));
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    std::string settings_path() const { return path("q.HIS"); }
    std::vector<uint8_t> bytes(const std::string& name) const { return read_file(dir / name); }
    std::string text(const std::string& name) const {
        const std::vector<uint8_t> b = bytes(name);
        return {b.begin(), b.end()};
    }

    TempDir dir;
};

inline bool starts_with(const std::vector<uint8_t>& bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                      [](char p, uint8_t b) { return static_cast<uint8_t>(p) == b; });
}

inline std::size_t count_of(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace quelix::test
