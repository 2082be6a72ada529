/*
 * Checks how parse_desktop_arguments splits desktop arguments into a settings path and a startup
 * file.
 */
#include "core/program_options.h"

#include <gtest/gtest.h>

namespace quelix {
namespace {

TEST(DesktopArguments, SettingsOptionAndStartupFileJoined) {
    struct Case { std::vector<std::string> args; std::string settings; std::string file; };
    // Bare words are joined with single spaces and quotes are kept as typed. --settings is taken
    // in both its separate and its = form, and it is removed from the file text wherever it
    // appears.
    const Case cases[] = {
        {{}, "", ""},
        {{"\"/tmp/my plot.hgl\""}, "", "\"/tmp/my plot.hgl\""},
        {{"/tmp/my", "plot.hgl"}, "", "/tmp/my plot.hgl"},
        {{"--settings", "/s/q.HIS", "a.bmp"}, "/s/q.HIS", "a.bmp"},
        {{"a", "--settings=/x.HIS", "b"}, "/x.HIS", "a b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.empty() ? "no arguments" : c.file);
        const DesktopOptions o = parse_desktop_arguments(c.args);
        EXPECT_EQ(o.settings_path.string(), c.settings);
        EXPECT_EQ(o.startup_file, c.file);
    }
}

}  // namespace
}  // namespace quelix
