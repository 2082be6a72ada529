// The window remembers its geometry and recent files in the user's
// configuration directory; a test run keeps its own, so it neither reads
// nor changes the real one.
#pragma once

#include <QTemporaryDir>
#include <QtGlobal>

namespace quelix::test {

inline void use_private_config_directory() {
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
}

}  // namespace quelix::test
