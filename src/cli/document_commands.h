// The capture and convert commands of quelix-cli: the desktop program's
// Download and Load/Save paths, with the command-line host.
#pragma once

#include "link/gpib_visa_options.h"

#include <QCommandLineParser>

#include <filesystem>
#include <string>
#include <vector>

namespace quelix {

// Everything a command takes from the command line besides its files.
struct CommandContext {
    const QCommandLineParser& parser;
    std::filesystem::path settings_path;
    DriverLibraryOptions libraries;
};

// Captures into `output` (a name or a name template) as Download does,
// once or as a run of repeats. Exit status.
int run_capture(const CommandContext& context, const std::string& output);

// files: IN [IN2 ...] OUT. Exit status.
int run_convert(const CommandContext& context, const std::vector<std::filesystem::path>& files);

}  // namespace quelix
