// The capture and convert commands of quelix-cli: the desktop program's
// Download and Load/Save paths, with the headless host.
#pragma once

#include <QCommandLineParser>

#include <filesystem>
#include <vector>

namespace quelix {

int run_capture(const QCommandLineParser& parser, const std::filesystem::path& settings_path,
                const std::filesystem::path& output);

// files: IN [IN2 ...] OUT
int run_convert(const QCommandLineParser& parser, const std::filesystem::path& settings_path,
                const std::vector<std::filesystem::path>& files);

}  // namespace quelix
