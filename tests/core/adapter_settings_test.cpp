// The GPIB adapter's settings: kept beside the settings file, which says
// GPIB while the adapter is chosen, so a build without the adapter still
// reads it.
#include "core/adapter_settings.h"
#include "core/byte_order.h"
#include "core/settings.h"
#include "core/whole_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quelix::test {
namespace {

// The byte offset in the settings image where stored_protocol reads a little-endian 16-bit value.
constexpr std::size_t kProtocolOffset = 1598;

class AdapterSettingsTest : public ::testing::Test {
protected:
    // Writes both the image and the adapter file, as a full save does.
    void save(const Settings& s) {
        save_settings(s, path());
        save_adapter_settings(s, path());
    }
    Settings load() {
        // Starts from the defaults, so anything the files lack keeps its default. The adapter file
        // is read after the image, so it can change the protocol.
        Settings s = start_settings();
        load_settings(s, path());
        load_adapter_settings(s, path());
        return s;
    }
    uint16_t stored_protocol() {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(read_whole_file(path().string(), kSettingsImageSize, bytes), ReadResult::ok);
        // A read of the wrong size gives 0, so the comparison fails instead of reading past the
        // buffer.
        return bytes.size() == kSettingsImageSize ? get_le16(bytes.data() + kProtocolOffset) : 0;
    }
    std::filesystem::path path() const { return dir / "q.HIS"; }
    std::filesystem::path adapter_path() const { return dir / "q.HIS.adapter"; }

    TempDir dir;
};

TEST_F(AdapterSettingsTest, TheAdapterComesBackAndTheImageSaysGpib) {
    Settings s = start_settings();
    s.protocol = kProtocolAdapter;
    s.adapter.target = "192.168.0.20:1234";
    s.adapter.baud = 9600;
    save(s);
    EXPECT_EQ(adapter_settings_path(path()), adapter_path());
    // The image stores GPIB while the adapter is chosen.
    EXPECT_EQ(stored_protocol(), kProtocolGpib);

    const Settings loaded = load();
    EXPECT_EQ(loaded.protocol, kProtocolAdapter);
    EXPECT_EQ(loaded.adapter.target, "192.168.0.20:1234");
    EXPECT_EQ(loaded.adapter.baud, 9600u);

    // A build that does not know the adapter reads the image alone.
    Settings without = start_settings();
    EXPECT_EQ(load_settings(without, path()), 1);
    // Read without the adapter file, the protocol stays GPIB.
    EXPECT_EQ(without.protocol, kProtocolGpib);
}

TEST_F(AdapterSettingsTest, AnotherProtocolChosenSinceWins) {
    Settings s = start_settings();
    s.protocol = kProtocolAdapter;
    s.adapter.target = "/dev/ttyUSB0";
    save(s);
    // Such a build changed the protocol; the adapter file stayed as it was.
    s.protocol = kProtocolTcp;
    save_settings(s, path());
    Settings loaded = load();
    EXPECT_EQ(loaded.protocol, kProtocolTcp);
    EXPECT_EQ(loaded.adapter.target, "/dev/ttyUSB0");

    // Chosen away in this build: the file remembers the target, not the choice.
    save(loaded);
    s.protocol = kProtocolGpib;
    save_settings(s, path());
    loaded = load();
    EXPECT_EQ(loaded.protocol, kProtocolGpib);
    EXPECT_EQ(loaded.adapter.target, "/dev/ttyUSB0");
}

TEST_F(AdapterSettingsTest, NothingIsWrittenUntilTheAdapterIsChosen) {
    save(start_settings());
    EXPECT_FALSE(std::filesystem::exists(adapter_path()));
}

TEST_F(AdapterSettingsTest, DamagedFilesChangeOnlyWhatTheyHoldWell) {
    struct Case {
        const char* text;
        uint16_t protocol;
        const char* target;
        uint32_t baud;
    };
    // Only "chosen=1" chooses the adapter. A baud of 0, one with trailing junk, or one beyond 32
    // bits keeps the default. Unknown lines are ignored, and a last line without a newline is
    // still read.
    const Case cases[] = {
        {"", kProtocolGpib, "", kDefaultAdapterBaud},
        {"chosen=1\n", kProtocolAdapter, "", kDefaultAdapterBaud},
        {"chosen=yes\ntarget=h:1\nbaud=0\n", kProtocolGpib, "h:1", kDefaultAdapterBaud},
        {"baud=12x\nnonsense\ntarget=/dev/ttyACM0", kProtocolGpib, "/dev/ttyACM0", kDefaultAdapterBaud},
        {"baud=99999999999\n", kProtocolGpib, "", kDefaultAdapterBaud},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No image is saved in this test, so everything beyond the defaults comes from the adapter
        // file written here.
        std::ofstream(adapter_path(), std::ios::binary) << c.text;
        const Settings loaded = load();
        EXPECT_EQ(loaded.protocol, c.protocol);
        EXPECT_EQ(loaded.adapter.target, c.target);
        EXPECT_EQ(loaded.adapter.baud, c.baud);
    }
}

TEST_F(AdapterSettingsTest, ALineBreakInTheTargetCannotAddAField) {
    Settings s = start_settings();
    s.protocol = kProtocolAdapter;
    s.adapter.target = "host\nbaud=1200\nchosen=0";
    save(s);
    const Settings loaded = load();
    EXPECT_EQ(loaded.protocol, kProtocolAdapter);
    EXPECT_EQ(loaded.adapter.baud, kDefaultAdapterBaud);
    // Line breaks are removed when the target is saved, so the text stays part of the target; baud
    // and chosen are unaffected.
    EXPECT_EQ(loaded.adapter.target, "hostbaud=1200chosen=0");
}

}  // namespace
}  // namespace quelix::test
