/*
 * Tests the settings store end to end. A settings image is 1676 bytes, begins with the seven bytes
 * "Marlox" plus NUL, and holds each field little-endian at a fixed offset. load_settings returns 1
 * and takes every stored value when the file is at least 1676 bytes with that magic. Otherwise it
 * returns 0 and resets only the defaulted fields. save_settings writes a 1676-byte image, creates
 * no directories and, per the fork test, leaves an earlier file loadable when the write fails.
 */
#include "core/settings.h"
#include "support/temp_dir.h"

#include "build_config.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quelix {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

// Serialises through settings_to_image so tests can index raw bytes by offset.
std::vector<uint8_t> image_bytes(const Settings& s) {
    const SettingsImage image = settings_to_image(s);
    return {image.begin(), image.end()};
}

// Covers only the fields the default step resets; udp_port and the USB fields are checked
// separately because a rejected load leaves them as they were.
void expect_defaults_except_kept_fields(const Settings& s) {
    EXPECT_EQ(field_text(s.magic), "Marlox");
    EXPECT_EQ(s.gpib_address, 6);
    EXPECT_EQ(s.gpib_board, 0);
    EXPECT_EQ(s.hs488_metres, 3);
    EXPECT_EQ(s.capture_type, 20);
    EXPECT_EQ(s.colour_scheme, 31);
    EXPECT_EQ(s.text_copy_format, 61);
    EXPECT_EQ(s.graphics_copy_format, 64);
    EXPECT_EQ(s.auto_print, 0);
    EXPECT_EQ(s.click_to_capture, 0);
    EXPECT_EQ(field_text(s.last_directory), "");
    EXPECT_EQ(s.logo_enabled, 0);
    EXPECT_EQ(field_text(s.logo_path), "");
    EXPECT_EQ(s.ref_plane_extension, 0);
    EXPECT_EQ(s.compress_bitmaps, 0);
    EXPECT_EQ(s.fit_to_window, 1);
    EXPECT_EQ(s.multiple_hpgl_traces, 0);
    EXPECT_EQ(s.jpeg_quality, 75);
    EXPECT_EQ(s.protocol, 73);
    EXPECT_EQ(s.tcp_port, 5000);
    EXPECT_EQ(field_text(s.ip_address), QUELIX_FACTORY_IP_ADDRESS);
}

TEST(SettingsStore, FreshStartHasEveryDefaultAndWritesExactImage) {
    TempDir dir;
    Settings s = start_settings();
    // A missing file counts as not loaded (0) and the defaults are applied.
    EXPECT_EQ(load_settings(s, dir / "quelix.HIS"), 0);
    expect_defaults_except_kept_fields(s);
    EXPECT_EQ(s.udp_port, 0);
    EXPECT_EQ(s.usb_vendor_id, QUELIX_FACTORY_USB_VENDOR_ID);
    EXPECT_EQ(s.usb_product_id, QUELIX_FACTORY_USB_PRODUCT_ID);
    EXPECT_EQ(field_text(s.usb_serial), QUELIX_FACTORY_USB_SERIAL);

    save_settings(s, dir / "quelix.HIS");
    const std::vector<uint8_t> bytes = read_file(dir / "quelix.HIS");
    // Only bytes 0 to 7 are checked here: the magic with its NUL, then a zero eighth byte.
    ASSERT_EQ(bytes.size(), 1676u);
    EXPECT_EQ(std::memcmp(bytes.data(), "Marlox\0", 7), 0);
    EXPECT_EQ(bytes[7], 0);
}

TEST(SettingsStore, EveryFieldSitsAtItsOffset) {
    Settings s = start_settings();
    // Values with two distinct bytes make the byte order visible: 0x0102 must appear as 02 01 at
    // offset 8.
    s.gpib_address = 0x0102;
    s.capture_type = 0x0304;
    s.protocol = 0x0506;
    s.udp_port = 0xA0B0;
    s.usb_vendor_id = 0x11223344;
    s.usb_product_id = 0x55667788;
    set_field_text(s.last_directory, "/data/plots");
    set_field_text(s.logo_path, "/data/logo.bmp");
    set_field_text(s.ip_address, "10.0.0.5");
    set_field_text(s.usb_serial, "SER42");
    const std::vector<uint8_t> b = image_bytes(s);
    struct Case { std::size_t offset; std::vector<uint8_t> bytes; };
    // Defaults fill in unset fields: 31 for the colour scheme at 16, 1 at 1592, 75 at 1596, and
    // 5000 (0x1388) at 1600.
    const Case cases[] = {
        {8, {0x02, 0x01}},
        {14, {0x04, 0x03}},
        {16, {31, 0}},
        {26, {'/', 'd', 'a'}},
        {806, {0, 0}},
        {808, {'/', 'd', 'a', 't', 'a', '/', 'l'}},
        {1592, {1, 0}},
        {1596, {75, 0}},
        {1598, {0x06, 0x05}},
        {1600, {0x88, 0x13}},
        {1602, {0xB0, 0xA0}},
        {1604, {'1', '0', '.', '0', '.', '0', '.', '5', 0}},
        {1636, {0x44, 0x33, 0x22, 0x11}},
        {1640, {0x88, 0x77, 0x66, 0x55}},
        {1644, {'S', 'E', 'R', '4', '2', 0}},
    };
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < c.bytes.size(); ++i)
            EXPECT_EQ(b[c.offset + i], c.bytes[i]) << "offset " << c.offset + i;
    }
    // Image to settings and back must reproduce the same bytes, so every field round-trips.
    const Settings back = settings_from_image(settings_to_image(s));
    EXPECT_EQ(image_bytes(back), b);
}

// size is the file length after truncation or padding; magic is copied without its NUL over a
// zeroed eight-byte header, and eighth_byte then overwrites byte 7.
struct FileCase {
    const char* name;
    std::size_t size;
    uint8_t eighth_byte;
    const char* magic;
    bool accepted;
};

// Lets gtest print a case by its name alone.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class SettingsFileCases : public ::testing::TestWithParam<FileCase> {};

TEST_P(SettingsFileCases, AcceptOrIgnoreWhole) {
    const FileCase& c = GetParam();
    TempDir dir;
    Settings stored = start_settings();
    stored.gpib_address = 99;        // out of range: kept as stored
    stored.capture_type = 7;         // no such button: kept as stored
    stored.udp_port = 4321;
    stored.usb_vendor_id = 0xABCD;
    std::vector<uint8_t> bytes = image_bytes(stored);
    // For "Marlox" byte 6 stays zero from the memset; "MarloxX" puts 'X' where the NUL belongs.
    std::memset(bytes.data(), 0, 8);
    std::memcpy(bytes.data(), c.magic, std::strlen(c.magic));
    bytes[7] = c.eighth_byte;
    // Truncates for short cases or pads with 0x5A for the 3000-byte case.
    bytes.resize(c.size, 0x5A);
    write_file(dir / "q.HIS", bytes);

    Settings s = start_settings();
    // Set before loading so a rejected file can be seen to leave it untouched.
    s.udp_port = 17;
    const int result = load_settings(s, dir / "q.HIS");
    EXPECT_EQ(result, c.accepted ? 1 : 0);
    if (c.accepted) {
        EXPECT_EQ(s.gpib_address, 99);
        EXPECT_EQ(s.capture_type, 7);
        EXPECT_EQ(s.udp_port, 4321);
        EXPECT_EQ(s.usb_vendor_id, 0xABCDu);
    } else {
        expect_defaults_except_kept_fields(s);
        // Untouched by the default step: they keep their earlier values.
        EXPECT_EQ(s.udp_port, 17);
        EXPECT_EQ(s.usb_vendor_id, QUELIX_FACTORY_USB_VENDOR_ID);
        EXPECT_EQ(field_text(s.usb_serial), QUELIX_FACTORY_USB_SERIAL);
    }
    // Whatever was loaded, including a 3000-byte file, the rewrite is exactly 1676 bytes.
    save_settings(s, dir / "q.HIS");
    EXPECT_EQ(read_file(dir / "q.HIS").size(), 1676u);
}

// Cases show that acceptance needs at least 1676 bytes, that the magic match includes the NUL, and
// that byte 7 is not examined.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsFileCases,
    ::testing::Values(FileCase{"Exact", 1676, 0, "Marlox", true},
                      FileCase{"OneShort", 1675, 0, "Marlox", false},
                      FileCase{"Empty", 0, 0, "Marlox", false},
                      FileCase{"EighthByteNotExamined", 1676, 0x7F, "Marlox", true},
                      FileCase{"LongerAcceptedAndRewritten", 3000, 0, "Marlox", true},
                      FileCase{"WrongMagic", 1676, 0, "Marlix", false},
                      FileCase{"MagicWithoutNul", 1676, 0, "MarloxX", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A path under directories that do not exist produces no report and does not create them.
TEST(SettingsStore, UnwritableLocationIsSilent) {
    TempDir dir;
    save_settings(start_settings(), dir / "missing" / "dir" / "q.HIS");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(SettingsStore, FailedWriteLeavesEarlierFileWhole) {
    TempDir dir;
    const auto path = dir / "q.HIS";
    Settings old = start_settings();
    old.gpib_address = 9;
    save_settings(old, path);

    // A child whose file size limit makes every write past 100 bytes fail,
    // as a full disk would.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring SIGXFSZ makes writes past the limit return an error instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        // 100 bytes is well below the 1676 the save needs.
        rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        Settings changed = start_settings();
        changed.gpib_address = 12;
        save_settings(changed, path);
        // _exit leaves the child without running the test framework's exit handlers a second time.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));

    Settings s = start_settings();
    // The earlier file must still load and still hold gpib_address 9 after the child's failed
    // save.
    ASSERT_EQ(load_settings(s, path), 1);
    EXPECT_EQ(s.gpib_address, 9);
    EXPECT_EQ(read_file(path).size(), 1676u);
}

}  // namespace
}  // namespace quelix
