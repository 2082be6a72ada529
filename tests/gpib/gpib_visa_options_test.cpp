// --gpib-library and --visa-library as both programs take them.
#include "link/gpib_visa_options.h"

#include <gtest/gtest.h>

namespace quelix {
namespace {

// Both spellings are taken, "name path" and "name=path". The options are removed from args, and
// the other arguments stay in their order.
TEST(DriverLibraryOptions, TakesBothOptionsAndLeavesTheRest) {
    std::vector<std::string> args = {"--gpib-library", "/opt/a.so", "file.bmp", "--visa-library=/opt/v.so", "-x"};
    DriverLibraryOptions options;
    std::string error;
    ASSERT_TRUE(take_driver_library_options(args, options, error));
    EXPECT_EQ(options.gpib_library, "/opt/a.so");
    EXPECT_EQ(options.visa_library, "/opt/v.so");
    EXPECT_EQ(args, (std::vector<std::string>{"file.bmp", "-x"}));
}

TEST(DriverLibraryOptions, OptionWithoutPathIsAnError) {
    for (const char* name : {"--gpib-library", "--visa-library"}) {
        // The option is the last argument, so no path follows it. The call returns false and names
        // the option in its error.
        std::vector<std::string> args = {"a", name};
        DriverLibraryOptions options;
        std::string error;
        EXPECT_FALSE(take_driver_library_options(args, options, error));
        EXPECT_EQ(error, std::string(name) + " needs a PATH");
    }
}

}  // namespace
}  // namespace quelix
