/*
 * Converts the settings record to and from its fixed little-endian 1676-byte file image, and
 * loads, saves and lists it. One table of word fields drives writing, reading and listing, so all
 * three handle the same words. Text fields are copied as whole fixed-width blocks, and the two USB
 * ids as 32-bit words. Loading reads at most the image size from a regular file and falls back to
 * start values when the magic or the length is wrong. Saving writes the whole image at once.
 */
#include "core/settings.h"

#include "build_config.h"
#include "core/atomic_file.h"
#include "core/byte_order.h"
#include "core/whole_file.h"

#include <cstdio>
#include <cstring>

namespace quelix {
namespace {

// Six letters plus the NUL make seven bytes of the eight-byte magic field at offset 0.
constexpr char kMagic[] = "Marlox";

// Field offsets of the file image; the fields end exactly at byte 1676.
enum Offset : std::size_t {
    kOffMagic = 0,
    kOffGpibAddress = 8,
    kOffGpibBoard = 10,
    kOffHs488Metres = 12,
    kOffCaptureType = 14,
    kOffColourScheme = 16,
    kOffTextCopyFormat = 18,
    kOffGraphicsCopyFormat = 20,
    kOffAutoPrint = 22,
    kOffClickToCapture = 24,
    // The path fields are 780 bytes each, so the next word sits at 26 + 780 = 806.
    kOffLastDirectory = 26,
    kOffLogoEnabled = 806,
    kOffLogoPath = 808,
    kOffRefPlaneExtension = 1588,
    kOffCompressBitmaps = 1590,
    kOffFitToWindow = 1592,
    kOffMultipleHpglTraces = 1594,
    kOffJpegQuality = 1596,
    kOffProtocol = 1598,
    kOffTcpPort = 1600,
    kOffUdpPort = 1602,
    // A 32-byte text field that ends where the first 32-bit USB id begins, at 1636.
    kOffIpAddress = 1604,
    kOffUsbVendorId = 1636,
    kOffUsbProductId = 1640,
    kOffUsbSerial = 1644,
};
// Adding or resizing a field so that the total changes stops the build here.
static_assert(kOffUsbSerial + kUsbSerialFieldSize == kSettingsImageSize);

template <std::size_t N>
void put_text(SettingsImage& image, std::size_t offset, const TextField<N>& field) {
    // Copies all N bytes, the NUL and whatever follows it, so a round trip keeps the field byte
    // for byte.
    std::memcpy(image.data() + offset, field.data(), N);
}

template <std::size_t N>
void get_text(const SettingsImage& image, std::size_t offset, TextField<N>& field) {
    std::memcpy(field.data(), image.data() + offset, N);
}

// The 16-bit word fields in file order, shared by both directions.
struct WordField {
    std::size_t offset;
    // A pointer to member lets one loop read or write any word field of a Settings.
    uint16_t Settings::*member;
    // Used only by the listing.
    const char* name;
};

// Entries follow rising offsets, which is the order settings_fields lists them in. Reading and
// writing use each entry's own offset, so for them the order does not matter.
constexpr WordField kWordFields[] = {
    {kOffGpibAddress, &Settings::gpib_address, "gpib_address"},
    {kOffGpibBoard, &Settings::gpib_board, "gpib_board"},
    {kOffHs488Metres, &Settings::hs488_metres, "hs488_metres"},
    {kOffCaptureType, &Settings::capture_type, "capture_type"},
    {kOffColourScheme, &Settings::colour_scheme, "colour_scheme"},
    {kOffTextCopyFormat, &Settings::text_copy_format, "text_copy_format"},
    {kOffGraphicsCopyFormat, &Settings::graphics_copy_format, "graphics_copy_format"},
    {kOffAutoPrint, &Settings::auto_print, "auto_print"},
    {kOffClickToCapture, &Settings::click_to_capture, "click_to_capture"},
    {kOffLogoEnabled, &Settings::logo_enabled, "logo_enabled"},
    {kOffRefPlaneExtension, &Settings::ref_plane_extension, "ref_plane_extension"},
    {kOffCompressBitmaps, &Settings::compress_bitmaps, "compress_bitmaps"},
    {kOffFitToWindow, &Settings::fit_to_window, "fit_to_window"},
    {kOffMultipleHpglTraces, &Settings::multiple_hpgl_traces, "multiple_hpgl_traces"},
    {kOffJpegQuality, &Settings::jpeg_quality, "jpeg_quality"},
    {kOffProtocol, &Settings::protocol, "protocol"},
    {kOffTcpPort, &Settings::tcp_port, "tcp_port"},
    {kOffUdpPort, &Settings::udp_port, "udp_port"},
};

}  // namespace

// The other members keep Settings' own defaults; text values longer than their field are cut to
// fit.
Settings start_settings() {
    Settings s;
    set_field_text(s.magic, kMagic);
    set_field_text(s.ip_address, QUELIX_FACTORY_IP_ADDRESS);
    s.usb_vendor_id = QUELIX_FACTORY_USB_VENDOR_ID;
    s.usb_product_id = QUELIX_FACTORY_USB_PRODUCT_ID;
    set_field_text(s.usb_serial, QUELIX_FACTORY_USB_SERIAL);
    return s;
}

SettingsImage settings_to_image(const Settings& s) {
    SettingsImage image{};
    put_text(image, kOffMagic, s.magic);
    for (const WordField& f : kWordFields) put_le16(image.data() + f.offset, s.*f.member);
    // Overwrites the protocol word the loop just wrote with described_protocol's value; the
    // Protocol enum notes that the adapter kind is stored as GPIB.
    put_le16(image.data() + kOffProtocol, described_protocol(s.protocol));
    put_text(image, kOffLastDirectory, s.last_directory);
    put_text(image, kOffLogoPath, s.logo_path);
    put_text(image, kOffIpAddress, s.ip_address);
    // The USB ids are the only 32-bit fields, four bytes each.
    put_le32(image.data() + kOffUsbVendorId, s.usb_vendor_id);
    put_le32(image.data() + kOffUsbProductId, s.usb_product_id);
    put_text(image, kOffUsbSerial, s.usb_serial);
    return image;
}

Settings settings_from_image(const SettingsImage& image) {
    Settings s;
    get_text(image, kOffMagic, s.magic);
    // Protocol comes back as stored, without any mapping like the one applied on write.
    for (const WordField& f : kWordFields) s.*f.member = get_le16(image.data() + f.offset);
    get_text(image, kOffLastDirectory, s.last_directory);
    get_text(image, kOffLogoPath, s.logo_path);
    get_text(image, kOffIpAddress, s.ip_address);
    s.usb_vendor_id = get_le32(image.data() + kOffUsbVendorId);
    s.usb_product_id = get_le32(image.data() + kOffUsbProductId);
    get_text(image, kOffUsbSerial, s.usb_serial);
    return s;
}

// Returns 1 only for a file of at least 1676 bytes that starts with the magic. At most the image
// size is read, so any trailing bytes are ignored.
int load_settings(Settings& settings, const std::filesystem::path& path) {
    SettingsImage image{};
    // An unreadable file can never pass the magic check.
    std::memcpy(image.data(), "Fail", 5);
    std::size_t read = 0;
    // Only a regular file is read: a FIFO or a device named here must not
    // hold the program up.
    std::vector<uint8_t> stored;
    if (read_file_start(path.string(), kSettingsImageSize, stored) == ReadResult::ok) {
        std::copy(stored.begin(), stored.end(), image.begin());
        // A short file leaves read below 1676; its bytes stay in the image but are never used.
        read = stored.size();
    }
    // Only the NUL-terminated text is compared; the eighth byte is not examined.
    const bool magic_ok = std::memcmp(image.data(), kMagic, sizeof kMagic) == 0;
    // For example, a 1000-byte file with the right magic still gets the defaults, because 1000 <
    // 1676.
    if (!magic_ok || read < kSettingsImageSize) {
        Settings defaults = start_settings();
        // These survive an ignored file with the values they had before.
        defaults.udp_port = settings.udp_port;
        defaults.usb_vendor_id = settings.usb_vendor_id;
        defaults.usb_product_id = settings.usb_product_id;
        defaults.usb_serial = settings.usb_serial;
        // The adapter settings are not carried over, so they go back to their defaults as well.
        settings = defaults;
        return 0;
    }
    // An accepted file replaces every field, adapter settings included, because
    // settings_from_image starts from a fresh Settings.
    settings = settings_from_image(image);
    return 1;
}

WriteStatus save_settings(const Settings& settings, const std::filesystem::path& path) {
    const SettingsImage image = settings_to_image(settings);
    return write_file_atomically(path, image);
}

std::vector<std::pair<std::string, std::string>> settings_fields(const Settings& s) {
    std::vector<std::pair<std::string, std::string>> fields;
    fields.emplace_back("magic", field_text(s.magic));
    // Protocol is listed as the in-memory value, not the one written to the file.
    for (const WordField& f : kWordFields) fields.emplace_back(f.name, std::to_string(s.*f.member));
    fields.emplace_back("last_directory", field_text(s.last_directory));
    fields.emplace_back("logo_path", field_text(s.logo_path));
    fields.emplace_back("ip_address", field_text(s.ip_address));
    // Sixteen bytes hold "0x", the eight hex digits of any 32-bit id and the NUL; 0x2A prints as
    // "0x002A".
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04X", s.usb_vendor_id);
    fields.emplace_back("usb_vendor_id", hex);
    std::snprintf(hex, sizeof hex, "0x%04X", s.usb_product_id);
    fields.emplace_back("usb_product_id", hex);
    fields.emplace_back("usb_serial", field_text(s.usb_serial));
    // The adapter fields come last because they live outside the file image.
    fields.emplace_back("adapter", s.adapter.target);
    fields.emplace_back("adapter_baud", std::to_string(s.adapter.baud));
    return fields;
}

}  // namespace quelix
