/*
 * Checks the order in which find_help_file searches for the user guide and what open_help reports.
 * A temporary tree stands in for an installation: bin for the program's directory and share/quelix
 * for the data directory. Viewers are stubbed by lambdas that either take the URL or refuse it.
 */
#include "app/help.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace quelix {
namespace {

TEST(Help, HtmlGuideFirstThenTextThenInstallDataDir) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "bin");
    std::filesystem::create_directories(dir / "share" / "quelix");
    // An empty path means that no guide was found anywhere.
    EXPECT_TRUE(find_help_file(dir / "bin").empty());
    test::write_file(dir / "share/quelix/QUELIX.TXT", {'x'});
    // Found from bin through the sibling share/quelix directory.
    EXPECT_EQ(find_help_file(dir / "bin").filename(), "QUELIX.TXT");
    test::write_file(dir / "bin/QUELIX.TXT", {'x'});
    // Text beside the program wins over text in the data directory.
    EXPECT_EQ(find_help_file(dir / "bin"), dir / "bin" / "QUELIX.TXT");
    test::write_file(dir / "share/quelix/QUELIX.html", {'x'});
    // HTML in the data directory wins over text beside the program.
    EXPECT_EQ(find_help_file(dir / "bin").filename(), "QUELIX.html");
}

// What the user is told: nothing when a viewer takes the guide, else why
// there is no help.
TEST(Help, SaysWhyNoGuideIsShown) {
    test::TempDir dir;
    const auto never = [](const QUrl&) { return false; };
    const auto opens = [](const QUrl&) { return true; };
    EXPECT_EQ(open_help(dir.path(), opens), "No user guide (QUELIX.html or QUELIX.TXT) was found beside the program");
    test::write_file(dir / "QUELIX.html", {'x'});
    EXPECT_EQ(open_help(dir.path(), opens), std::nullopt);
    EXPECT_EQ(open_help(dir.path(), never),
              "No viewer could be started for the user guide " + (dir / "QUELIX.html").string());
}

TEST(Help, BuildTreeHasGuideBesideProgram) {
    // The build defines QUELIX_GUI_PATH as the program's path, and the guide must sit beside it.
    const std::filesystem::path program_dir = std::filesystem::path(QUELIX_GUI_PATH).parent_path();
    EXPECT_EQ(find_help_file(program_dir), program_dir / "QUELIX.html");
}

}  // namespace
}  // namespace quelix
