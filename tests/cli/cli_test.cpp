#include "support/run_process.h"
#include "support/temp_dir.h"

#include "build_config.h"

#include <gtest/gtest.h>

namespace quelix {
namespace {

using test::run_process;

TEST(CliTool, VersionHelpAndUsage) {
    const auto version = run_process(QUELIX_CLI_PATH, {"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_NE(version.out.find(QUELIX_PRODUCT_VERSION), std::string::npos);

    const auto help = run_process(QUELIX_CLI_PATH, {"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("settings"), std::string::npos);

    EXPECT_EQ(run_process(QUELIX_CLI_PATH, {}).exit_code, 2);
    EXPECT_EQ(run_process(QUELIX_CLI_PATH, {"frobnicate"}).exit_code, 2);
}

TEST(CliTool, SettingsListsEveryField) {
    test::TempDir dir;
    const auto r = run_process(QUELIX_CLI_PATH, {"settings", "--settings", (dir / "none.HIS").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const char* line : {"magic=Marlox\n", "gpib_address=6\n", "capture_type=20\n", "tcp_port=5000\n",
                             "udp_port=0\n", "ip_address=" QUELIX_FACTORY_IP_ADDRESS "\n", "usb_serial="})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
    EXPECT_FALSE(std::filesystem::exists(dir / "none.HIS"));
}

}  // namespace
}  // namespace quelix
