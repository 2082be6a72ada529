/*
 * Runs the quelix-cli executable as a child process through run_process and checks its exit codes,
 * stdout and stderr, plus one in-process check of CliHost message naming. Exit code 0 means
 * success, 1 a failed operation with a message on stderr, and 2 a usage error. Each test gets its
 * own TempDir, so a settings path given with --settings starts out absent. Tests that save
 * settings read them back with start_settings and load_settings; one writes a file with
 * save_settings before the tool lists it.
 */
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "cli/cli_host.h"
#include "core/settings.h"

#include "build_config.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quelix {
namespace {

using test::run_process;

// The version text must contain the build's QUELIX_PRODUCT_VERSION, and help must mention
// settings.
TEST(CliTool, VersionHelpAndUsage) {
    const auto version = run_process(QUELIX_CLI_PATH, {"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_NE(version.out.find(QUELIX_PRODUCT_VERSION), std::string::npos);

    const auto help = run_process(QUELIX_CLI_PATH, {"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("settings"), std::string::npos);

    // Both no command at all and an unknown command are usage errors, exit 2.
    EXPECT_EQ(run_process(QUELIX_CLI_PATH, {}).exit_code, 2);
    EXPECT_EQ(run_process(QUELIX_CLI_PATH, {"frobnicate"}).exit_code, 2);
}

// In a run over many files every line of a message names its file.
TEST(CliHost, NamedMessagesHeadEveryLine) {
    CliHost host;
    host.show_message("Plain");
    // The message shown before naming stays as given, with no trailing newline. After naming, each
    // line of a message, including each line after an embedded newline, is prefixed with "a.hgl: "
    // and the joined result ends in a newline.
    host.name_messages_after("a.hgl");
    host.show_message("Link failed\nCheck the cable");
    EXPECT_EQ(host.messages, (std::vector<std::string>{"Plain", "a.hgl: Link failed\na.hgl: Check the cable\n"}));
}

TEST(CliTool, SettingsListsEveryField) {
    test::TempDir dir;
    // The settings file does not exist, so the listing shows start values and must not create the
    // file.
    const auto r = run_process(QUELIX_CLI_PATH, {"settings", "--settings", (dir / "none.HIS").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const char* line : {"magic=Marlox\n", "gpib_address=6\n", "capture_type=20\n", "tcp_port=5000\n",
                             "udp_port=0\n", "ip_address=" QUELIX_FACTORY_IP_ADDRESS "\n", "usb_serial="})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
    EXPECT_FALSE(std::filesystem::exists(dir / "none.HIS"));
}

TEST(CliTool, OverridesAppliedSavedOnlyWhenAsked) {
    test::TempDir dir;
    const std::string path = (dir / "q.HIS").string();
    // Each override is listed by its stored code: tcp gives protocol=74, plot gives
    // capture_type=21 and bw gives colour_scheme=30. The vendor id 0x1a2b is listed in upper-case
    // hex as 0x1A2B.
    auto r = run_process(QUELIX_CLI_PATH, {"settings", "--settings", path, "--protocol", "tcp", "--ip",
                                           "10.0.0.5", "--port", "5025", "--type", "plot", "--scheme", "bw",
                                           "--usb-vendor", "0x1a2b", "--compress"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const char* line : {"protocol=74\n", "ip_address=10.0.0.5\n", "tcp_port=5025\n", "capture_type=21\n",
                             "colour_scheme=30\n", "usb_vendor_id=0x1A2B\n", "compress_bitmaps=1\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
    // Without --save-settings the overrides affect only this run, and no file appears.
    EXPECT_FALSE(std::filesystem::exists(dir / "q.HIS"));

    r = run_process(QUELIX_CLI_PATH, {"settings", "--settings", path, "--gpib-address", "12", "--save-settings"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    Settings s = start_settings();
    // Here a return of 1 from load_settings means the file was read, so gpib_address 12 came from
    // disk.
    ASSERT_EQ(load_settings(s, dir / "q.HIS"), 1);
    EXPECT_EQ(s.gpib_address, 12);
}

TEST(CliTool, TheGpibAdapterIsSavedBesideTheSettingsFile) {
    test::TempDir dir;
    const std::string path = (dir / "q.HIS").string();
    auto r = run_process(QUELIX_CLI_PATH, {"settings", "--settings", path, "--protocol", "adapter", "--adapter",
                                           "/dev/ttyACM0", "--adapter-baud", "9600", "--save-settings"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    Settings s = start_settings();
    ASSERT_EQ(load_settings(s, path), 1);
    // The file's protocol field holds GPIB. Yet the listing below still reports protocol=78 with
    // the adapter and baud, so those values are kept outside that field.
    EXPECT_EQ(s.protocol, kProtocolGpib);  // what a build without the adapter reads
    r = run_process(QUELIX_CLI_PATH, {"settings", "--settings", path});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const char* line : {"protocol=78\n", "adapter=/dev/ttyACM0\n", "adapter_baud=9600\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

// --save-settings that cannot store the settings says why and fails, for
// the settings command and before a capture touches anything.
TEST(CliTool, SettingsThatCannotBeSavedSayWhy) {
    test::TempDir dir;
    // Builds four unwritable targets: a directory, a FIFO with no reader, a read-only file, and a
    // path inside a missing directory. Each is paired with the system error text expected after
    // the path.
    std::filesystem::create_directory(dir / "folder.HIS");
    ASSERT_EQ(::mkfifo((dir / "pipe.HIS").c_str(), 0600), 0);
    test::write_file(dir / "locked.HIS", {'o', 'l', 'd'});
    ASSERT_EQ(::chmod((dir / "locked.HIS").c_str(), 0444), 0);
    const std::pair<std::string, std::string> cases[] = {
        {"folder.HIS", "Is a directory"},
        {"pipe.HIS", "No such device or address"},  // nobody reads it
        {"locked.HIS", "Permission denied"},
        {"none/q.HIS", "No such file or directory"},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        const std::string path = (dir / name).string();
        // stderr must be exactly this one line, and stdout stays empty.
        const std::string said = "quelix-cli: cannot save the settings in " + path + ": " + reason + "\n";
        auto r = run_process(QUELIX_CLI_PATH, {"settings", "--settings", path, "--save-settings"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, said);
        EXPECT_EQ(r.out, "");
        // Nothing listens on port 1: the settings are tried first.
        r = run_process(QUELIX_CLI_PATH, {"capture", "-o", (dir / "shot.bmp").string(), "--settings", path,
                                          "--protocol", "tcp", "--ip", "127.0.0.1", "--port", "1", "--save-settings"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, said);
    }
    // The failed save left the read-only file's old bytes in place.
    EXPECT_EQ(test::read_file(dir / "locked.HIS"), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

// A settings file is outside input: its text fields are listed with every
// byte that is no printable text escaped.
TEST(CliTool, SettingsListingEscapesWhatIsNotText) {
    test::TempDir dir;
    Settings s = start_settings();
    // Control bytes and the lone 0xFF byte must appear as \xNN in upper-case hex, so \x1b lists as
    // \x1B. The valid UTF-8 serial must pass through unescaped.
    set_field_text(s.logo_path, "C:\\logo\x01\x1b[2J\xff.bmp");
    set_field_text(s.usb_serial, "Grüße");
    ASSERT_EQ(save_settings(s, dir / "q.HIS"), WriteStatus::ok);
    const auto r = run_process(QUELIX_CLI_PATH, {"settings", "--settings", (dir / "q.HIS").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("logo_path=C:\\logo\\x01\\x1B[2J\\xFF.bmp\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("usb_serial=Grüße\n"), std::string::npos) << r.out;
}

TEST(CliTool, BadOverridesAreUsageErrors) {
    test::TempDir dir;
    const std::string path = (dir / "q.HIS").string();
    // Each value is unknown or out of range, for example port 70000, which is above 65535, or an
    // IP with three parts. Each must give exit 2 with stderr naming the option.
    const std::vector<std::vector<std::string>> bad = {
        {"--protocol", "serial"}, {"--type", "movie"}, {"--scheme", "sepia"}, {"--port", "70000"},
        {"--gpib-address", "31"}, {"--ip", "10.0.0"}, {"--usb-vendor", "xyz"}, {"--jpeg-quality", "-1"}};
    for (const auto& args : bad) {
        std::vector<std::string> full{"settings", "--settings", path};
        full.insert(full.end(), args.begin(), args.end());
        const auto r = run_process(QUELIX_CLI_PATH, full);
        EXPECT_EQ(r.exit_code, 2) << args[0];
        EXPECT_NE(r.err.find(args[0]), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace quelix
