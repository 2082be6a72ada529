// Pillow as the independent decoder of the image tests, run through
// tests/image/pil_compare.py with an argument list; absent Pillow skips.
#pragma once

#include "support/run_process.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quelix::test {

inline std::string pil_script() { return std::string(QUELIX_TEST_DATA_DIR) + "/image/pil_compare.py"; }

// A Python interpreter that has Pillow, or nothing.
inline std::optional<std::string> pil_python() {
    for (const std::string candidate : {"/usr/bin/python3", "python3"}) {
        const ProcessResult r = run_process(candidate, {pil_script(), "check"});
        if (r.exit_code == 0 && r.out.rfind("ok", 0) == 0) return candidate;
    }
    return std::nullopt;
}

// Lines printed by the script for the given arguments.
inline std::vector<std::string> run_pil(const std::string& python, std::vector<std::string> args) {
    args.insert(args.begin(), pil_script());
    const ProcessResult r = run_process(python, args, 300000);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < r.out.size()) {
        const std::size_t end = r.out.find('\n', start);
        lines.push_back(r.out.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace quelix::test
