// The capture and convert commands of quelix-cli: the desktop program's
// Download and Load/Save paths, with the command-line host.
#pragma once

#include "link/gpib_visa_options.h"

#include <QCommandLineParser>

#include <filesystem>
#include <optional>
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

// Where a batch writes: each input's name with `extension` (".png"), in
// `dir` when given, else beside the input.
struct BatchOutput {
    std::string extension;
    std::optional<std::filesystem::path> dir;
};

// Converts each input on its own, in one process. A failure is reported
// under the input's name and the rest are still converted; exit 1 if any
// failed.
int run_convert_each(const CommandContext& context, const std::vector<std::filesystem::path>& inputs,
                     const BatchOutput& out);

}  // namespace quelix
