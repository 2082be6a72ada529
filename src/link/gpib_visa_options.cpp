/*
 * Removes --gpib-library and --visa-library from the argument list, accepting either "--opt PATH"
 * or "--opt=PATH", and keeps every other argument in its order. apply_driver_library_options then
 * hands each non-empty path to the session, which must happen before the first driver call for the
 * path to take effect.
 */
#include "link/gpib_visa_options.h"

#include "link/link_session.h"

#include <string_view>

namespace quelix {

namespace {

struct OptionName {
    std::string_view name;
    std::string DriverLibraryOptions::*field;
};

constexpr OptionName kOptions[] = {
    {"--gpib-library", &DriverLibraryOptions::gpib_library},
    {"--visa-library", &DriverLibraryOptions::visa_library},
};

}  // namespace

bool take_driver_library_options(std::vector<std::string>& args, DriverLibraryOptions& options, std::string& error) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool taken = false;
        for (const OptionName& option : kOptions) {
            if (arg == option.name) {
                // A missing or empty next argument stops parsing with an error, and args is left
                // unchanged.
                if (i + 1 >= args.size() || args[i + 1].empty()) {
                    error = std::string(option.name) + " needs a PATH";
                    return false;
                }
                // The ++i consumes the path so it is not kept in rest. When an option is repeated,
                // the last one wins.
                options.*option.field = args[++i];
                taken = true;
            } else if (arg.size() > option.name.size() + 1 && arg.starts_with(option.name) &&
                       arg[option.name.size()] == '=') {
                // "--gpib-library=" with nothing after the '=' fails the size test above and is
                // kept as an ordinary argument.
                options.*option.field = arg.substr(option.name.size() + 1);
                taken = true;
            }
        }
        if (!taken) rest.push_back(arg);
    }
    // args is replaced only after every argument has been parsed.
    args = std::move(rest);
    return true;
}

void apply_driver_library_options(LinkSession& link, const DriverLibraryOptions& options) {
    // An empty option leaves the build's candidate list in use.
    if (!options.gpib_library.empty()) link.gpib_driver.use_library(options.gpib_library);
    if (!options.visa_library.empty()) link.visa_library.use_library(options.visa_library);
}

}  // namespace quelix
