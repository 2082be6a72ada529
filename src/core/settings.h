// The persisted settings record and its fixed 1676-byte file image.
#pragma once

#include "core/adapter_settings.h"
#include "core/atomic_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quelix {

inline constexpr std::size_t kSettingsImageSize = 1676;
inline constexpr std::size_t kPathFieldSize = 780;
inline constexpr std::size_t kIpAddressFieldSize = 32;
inline constexpr std::size_t kUsbSerialFieldSize = 32;

// Text fields are NUL-terminated inside a fixed-width field, as stored.
template <std::size_t N>
using TextField = std::array<char, N>;

template <std::size_t N>
std::string field_text(const TextField<N>& field) {
    std::size_t n = 0;
    while (n < N && field[n] != '\0') ++n;
    return std::string(field.data(), n);
}

// Bounded copy: cuts at the field's size, always leaves a NUL.
template <std::size_t N>
void set_field_text(TextField<N>& field, std::string_view text) {
    field.fill('\0');
    const std::size_t n = std::min(text.size(), N - 1);
    std::copy_n(text.data(), n, field.data());
}

enum CaptureType : uint16_t {
    kCaptureBitmap = 20,
    kCapturePlot = 21,
    kCapturePrinterGraphics = 22,
    kDocumentWmf = 23,
    kDocumentEmf = 24,
    kCaptureTabular = 25,
    kCaptureS2p = 26,
    kCaptureServiceLog = 28,
};

// Tabular data, S2P data and service logs are shown, printed and copied as text.
inline bool is_text_document(uint16_t type) {
    return type == kCaptureTabular || type == kCaptureS2p || type == kCaptureServiceLog;
}

enum ColourScheme : uint16_t {
    kSchemeBlackOnWhite = 30,
    kSchemeColourOnWhite = 31,
    kSchemeTrueColour = 32,
};

enum CopyFormat : uint16_t {
    kCopyText = 61,
    kCopyExcel = 62,
    kCopyBitmap = 63,
    kCopyMetafile = 64,
};

enum Protocol : uint16_t {
    kProtocolGpib = 73,
    kProtocolTcp = 74,
    kProtocolUdp = 75,
    kProtocolUsb = 76,
    kProtocolVxi11 = 77,
    // GPIB through a "++ command" adapter; the image stores it as GPIB.
    kProtocolAdapter = 78,
};

struct Settings {
    TextField<8> magic{};
    uint16_t gpib_address = 6;
    uint16_t gpib_board = 0;
    uint16_t hs488_metres = 3;
    uint16_t capture_type = kCaptureBitmap;
    uint16_t colour_scheme = kSchemeColourOnWhite;
    uint16_t text_copy_format = kCopyText;
    uint16_t graphics_copy_format = kCopyMetafile;
    uint16_t auto_print = 0;
    uint16_t click_to_capture = 0;
    TextField<kPathFieldSize> last_directory{};
    uint16_t logo_enabled = 0;
    TextField<kPathFieldSize> logo_path{};
    uint16_t ref_plane_extension = 0;
    uint16_t compress_bitmaps = 0;
    uint16_t fit_to_window = 1;
    uint16_t multiple_hpgl_traces = 0;
    uint16_t jpeg_quality = 75;
    uint16_t protocol = kProtocolGpib;
    uint16_t tcp_port = 5000;
    uint16_t udp_port = 0;
    TextField<kIpAddressFieldSize> ip_address{};
    uint32_t usb_vendor_id = 0;
    uint32_t usb_product_id = 0;
    TextField<kUsbSerialFieldSize> usb_serial{};
    // Kept outside the file image (core/adapter_settings.h).
    AdapterSettings adapter;
};

using SettingsImage = std::array<uint8_t, kSettingsImageSize>;

// The program's start values: the defaults plus the build's factory values.
Settings start_settings();

SettingsImage settings_to_image(const Settings& settings);
// Takes every field as stored, with no range check.
Settings settings_from_image(const SettingsImage& image);

// Reads `path` into `settings`; applies the defaults (leaving udp_port and
// the USB fields as they were) when the file is missing, short or has the
// wrong magic. Returns 1 when the file was accepted, 0 otherwise.
int load_settings(Settings& settings, const std::filesystem::path& path);

// Writes the 1676-byte image through a temporary file and a rename; a failure
// leaves any earlier file whole and is not reported here (the window's save at
// exit stays silent); errno says why.
WriteStatus save_settings(const Settings& settings, const std::filesystem::path& path);

// Every field as (name, value text) in file order, then the adapter's, for listings.
std::vector<std::pair<std::string, std::string>> settings_fields(const Settings& settings);

}  // namespace quelix
