// The desktop tests' one QApplication, on the xcb platform of a private
// Xvfb. Where no X server can be started the tests skip and say why.
#pragma once

#include "x_server.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quelix::test {

class DesktopEnvironment : public ::testing::Environment {
public:
    DesktopEnvironment(int& argc, char** argv) : argc_(argc), argv_(argv) {}

    void SetUp() override;
    void TearDown() override;

    // Empty when the X server runs.
    static const std::string& skip_reason();

private:
    int& argc_;
    char** argv_;
    std::unique_ptr<XServer> server_;
    std::unique_ptr<QApplication> app_;
};

}  // namespace quelix::test
