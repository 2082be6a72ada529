// The GPIB adapter's connection. The settings file's fixed image has no
// room for it, and a build that does not know the adapter must still read
// that file, so it lives in a small text file of its own; while the adapter
// is chosen the image says GPIB, the default.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace quelix {

struct Settings;

inline constexpr uint32_t kDefaultAdapterBaud = 115200;
inline constexpr std::size_t kMaxAdapterTargetLength = 255;

struct AdapterSettings {
    std::string target;  // "HOST[:PORT]", or the path of a serial device
    uint32_t baud = kDefaultAdapterBaud;
};

// The protocol value the settings image stores for `protocol`: the adapter
// is stored as GPIB.
uint16_t described_protocol(uint16_t protocol);

// Beside a settings file the user named, "<file>.adapter"; for the program's
// own settings file, "quelix/adapter.conf" in the user's configuration
// directory.
std::filesystem::path adapter_settings_path(const std::filesystem::path& settings_path);

// After load_settings: takes the adapter's fields and, when the adapter was
// chosen and the image still says GPIB, chooses it again. A missing or
// unreadable file changes nothing.
void load_adapter_settings(Settings& settings, const std::filesystem::path& settings_path);

// Beside save_settings; writes only when the adapter was chosen or its file
// exists already. Failures are silent, as for the settings file.
void save_adapter_settings(const Settings& settings, const std::filesystem::path& settings_path);

}  // namespace quelix
