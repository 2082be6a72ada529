// The window under a real X server: Xvfb is started here, not by the caller.
#include "desktop_environment.h"
#include "private_config.h"

#include <cstdio>

namespace quelix::test {

namespace {
std::string& reason() {
    static std::string text;
    return text;
}
}  // namespace

const std::string& DesktopEnvironment::skip_reason() { return reason(); }

void DesktopEnvironment::SetUp() {
    server_ = std::make_unique<XServer>();
    if (!server_->ok()) {
        reason() = "no X server could be started (" + server_->error().toStdString() + "); desktop tests skipped";
        std::fprintf(stderr, "SKIPPED: %s\n", reason().c_str());
        return;
    }
    qputenv("DISPLAY", server_->display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    use_private_config_directory();
    app_ = std::make_unique<QApplication>(argc_, argv_);
}

void DesktopEnvironment::TearDown() {
    app_.reset();
    server_.reset();
}

}  // namespace quelix::test

// On xcb, Qt opens the session bus; libdbus keeps one buffer for the life
// of the process, which the leak checker would report at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new quelix::test::DesktopEnvironment(argc, argv));
    return RUN_ALL_TESTS();
}
