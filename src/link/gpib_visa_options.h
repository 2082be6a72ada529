// The command-line options both programs accept to load a given driver
// library: --gpib-library PATH and --visa-library PATH.
#pragma once

#include <string>
#include <vector>

namespace quelix {

struct LinkSession;

struct DriverLibraryOptions {
    std::string gpib_library;
    std::string visa_library;
};

// Takes the two options ("--gpib-library PATH" or "--gpib-library=PATH")
// out of `args`, leaving every other argument in order. False, with `error`
// set, when an option has no PATH.
bool take_driver_library_options(std::vector<std::string>& args, DriverLibraryOptions& options, std::string& error);

// Makes the link load those libraries (before its first driver call).
void apply_driver_library_options(LinkSession& link, const DriverLibraryOptions& options);

}  // namespace quelix
