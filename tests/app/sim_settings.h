// A settings file that points the window at a simulator on loopback.
#pragma once

#include "core/settings.h"
#include "support/temp_dir.h"

#include <filesystem>

namespace quelix::test {

inline std::filesystem::path sim_settings(const TempDir& dir, int port, uint16_t capture_type) {
    Settings s = start_settings();
    s.protocol = kProtocolTcp;
    set_field_text(s.ip_address, "127.0.0.1");
    s.tcp_port = static_cast<uint16_t>(port);
    s.capture_type = capture_type;
    const auto path = dir / "q.HIS";
    save_settings(s, path);
    return path;
}

}  // namespace quelix::test
