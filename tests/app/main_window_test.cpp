#include "app/main_window.h"
#include "support/temp_dir.h"

#include "build_config.h"

#include <gtest/gtest.h>

namespace quelix {
namespace {

TEST(MainWindow, OpensWithTitleAndSizeAndSavesSettingsOnTeardown) {
    test::TempDir dir;
    const auto path = dir / "quelix.HIS";
    {
        MainWindow window(path, "");
        EXPECT_EQ(window.windowTitle().toStdString(),
                  std::string(QUELIX_FILE_DESCRIPTION) + " " + QUELIX_PRODUCT_VERSION);
        EXPECT_EQ(window.geometry(), QRect(100, 100, 650, 525));
        window.state().settings.gpib_address = 11;
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    Settings s = start_settings();
    ASSERT_EQ(load_settings(s, path), 1);
    EXPECT_EQ(s.gpib_address, 11);
}

TEST(MainWindow, Hs488FlagFollowsStoredLength) {
    test::TempDir dir;
    Settings stored = start_settings();
    stored.hs488_metres = 0;
    stored.protocol = 74;
    save_settings(stored, dir / "q.HIS");
    MainWindow window(dir / "q.HIS", "");
    EXPECT_EQ(window.state().link.hs488_use_flag, 0);
    EXPECT_EQ(window.state().link.link_kind, 2);
}

}  // namespace
}  // namespace quelix
