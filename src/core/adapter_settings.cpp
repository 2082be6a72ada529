/*
 * Keeps the GPIB adapter's choice, target and baud rate in a key=value text file beside the
 * settings. load_adapter_settings runs after the settings image is loaded. It copies recognised
 * lines into Settings and switches GPIB back to the adapter when the file says the adapter was
 * chosen. save_adapter_settings writes the three lines back through write_file_atomically. Both
 * find the file through adapter_settings_path.
 */
#include "core/adapter_settings.h"

#include "core/atomic_file.h"
#include "core/settings.h"
#include "core/settings_location.h"
#include "core/whole_file.h"

#include <QStandardPaths>

#include <charconv>
#include <string_view>

namespace quelix {
namespace {

constexpr std::size_t kMaxFileSize = 4096;
constexpr std::string_view kChosenKey = "chosen";
constexpr std::string_view kTargetKey = "target";
constexpr std::string_view kBaudKey = "baud";

}  // namespace

uint16_t described_protocol(uint16_t protocol) { return protocol == kProtocolAdapter ? static_cast<uint16_t>(kProtocolGpib) : protocol; }

std::filesystem::path adapter_settings_path(const std::filesystem::path& settings_path) {
    // A user-named file gets a sibling: "/tmp/lab.bin" gives "/tmp/lab.bin.adapter".
    if (settings_path.filename() != kSettingsFileName) return settings_path.string() + ".adapter";
    const std::filesystem::path config =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
    return config / "quelix" / "adapter.conf";
}

void load_adapter_settings(Settings& settings, const std::filesystem::path& settings_path) {
    std::vector<uint8_t> bytes;
    if (read_whole_file(adapter_settings_path(settings_path).string(), kMaxFileSize, bytes) != ReadResult::ok) return;
    const std::string text(bytes.begin(), bytes.end());
    bool chosen = false;
    std::size_t at = 0;
    // Lines without "=" and lines with unknown keys are skipped; a key seen twice keeps its last
    // value.
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = std::string_view(text).substr(at, end - at);
        // This goes past the text's end when the last line has no newline, which ends the loop.
        at = end + 1;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        if (key == kChosenKey) {
            chosen = value == "1";
        } else if (key == kTargetKey && value.size() <= kMaxAdapterTargetLength) {
            settings.adapter.target = value;
        } else if (key == kBaudKey) {
            uint32_t baud = 0;
            const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), baud);
            // Only a whole decimal number above zero is taken: "9600x" and "0" leave the baud rate
            // as it was.
            if (ec == std::errc() && ptr == value.data() + value.size() && baud > 0) settings.adapter.baud = baud;
        }
    }
    // A build without the adapter may have changed the protocol since.
    if (chosen && settings.protocol == kProtocolGpib) settings.protocol = kProtocolAdapter;
}

void save_adapter_settings(const Settings& settings, const std::filesystem::path& settings_path) {
    const std::filesystem::path path = adapter_settings_path(settings_path);
    std::error_code ignored;
    const bool chosen = settings.protocol == kProtocolAdapter;
    // Nothing is created for a user who never chose the adapter.
    if (!chosen && !std::filesystem::exists(path, ignored)) return;
    std::filesystem::create_directories(path.parent_path(), ignored);
    // The target is cut to the length that load accepts.
    std::string target = settings.adapter.target.substr(0, kMaxAdapterTargetLength);
    // One line per field: a line break would start another.
    std::erase_if(target, [](char c) { return c == '\n' || c == '\r'; });
    const std::string text = std::string(kChosenKey) + "=" + (chosen ? "1" : "0") + "\n" + std::string(kTargetKey) +
                             "=" + target + "\n" + std::string(kBaudKey) + "=" + std::to_string(settings.adapter.baud) +
                             "\n";
    // The write's status is not checked.
    write_file_atomically(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

}  // namespace quelix
