#include "app/help.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace quelix {
namespace {

TEST(Help, HtmlGuideFirstThenTextThenInstallDataDir) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "bin");
    std::filesystem::create_directories(dir / "share" / "quelix");
    EXPECT_TRUE(find_help_file(dir / "bin").empty());
    test::write_file(dir / "share/quelix/QUELIX.TXT", {'x'});
    EXPECT_EQ(find_help_file(dir / "bin").filename(), "QUELIX.TXT");
    test::write_file(dir / "bin/QUELIX.TXT", {'x'});
    EXPECT_EQ(find_help_file(dir / "bin"), dir / "bin" / "QUELIX.TXT");
    test::write_file(dir / "share/quelix/QUELIX.html", {'x'});
    EXPECT_EQ(find_help_file(dir / "bin").filename(), "QUELIX.html");
}

TEST(Help, BuildTreeHasGuideBesideProgram) {
    const std::filesystem::path program_dir = std::filesystem::path(QUELIX_GUI_PATH).parent_path();
    EXPECT_EQ(find_help_file(program_dir), program_dir / "QUELIX.html");
}

}  // namespace
}  // namespace quelix
