// Reading back a link trace file in the link tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quelix::test {

inline std::vector<std::string> lines_of(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The events after the start line, without their milliseconds.
inline std::vector<std::string> events_of(const std::filesystem::path& file) {
    std::vector<std::string> events;
    const std::vector<std::string> lines = lines_of(file);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::size_t stamp = lines[i].find_first_not_of(' ');
        const std::size_t space = lines[i].find(' ', stamp);
        events.push_back(space == std::string::npos ? lines[i] : lines[i].substr(space + 1));
    }
    return events;
}

}  // namespace quelix::test
