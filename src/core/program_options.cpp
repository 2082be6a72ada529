/*
 * Splits desktop arguments into a settings path, given in the two-word or the joined form, and a
 * startup file rebuilt from all the other arguments.
 */
#include "core/program_options.h"

namespace quelix {

DesktopOptions parse_desktop_arguments(const std::vector<std::string>& args) {
    DesktopOptions options;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A trailing --settings with no value falls through and becomes part of the startup file.
        if (args[i] == "--settings" && i + 1 < args.size()) {
            options.settings_path = args[++i];
        } else if (args[i].starts_with("--settings=")) {
            // 11 is the length of "--settings="; a later settings option replaces an earlier one.
            options.settings_path = args[i].substr(11);
        } else {
            rest.push_back(args[i]);
        }
    }
    // Rejoining with single blanks puts back a path the shell split apart.
    for (const std::string& piece : rest) {
        if (!options.startup_file.empty()) options.startup_file += ' ';
        options.startup_file += piece;
    }
    return options;
}

}  // namespace quelix
