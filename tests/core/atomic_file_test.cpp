#include "core/atomic_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quelix {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

const std::vector<uint8_t> kOld = {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'};
const std::vector<uint8_t> kNew = {'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's'};

struct stat stat_of(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Names in the directory besides the ones a test made: temporary files
// left behind.
std::vector<std::string> leftovers(const TempDir& dir, std::initializer_list<std::string> expected) {
    std::vector<std::string> extra;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) extra.push_back(name);
    }
    return extra;
}

// Runs `write` in a child whose files may grow to `limit` bytes at most,
// as on a nearly full disk; returns the child's write status (nothing when
// it did not end normally).
std::optional<WriteStatus> write_with_file_size_limit(rlim_t limit, const std::function<WriteStatus()>& write) {
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{limit, limit};
        setrlimit(RLIMIT_FSIZE, &small);
        _exit(static_cast<int>(write()));
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status)) return std::nullopt;
    return static_cast<WriteStatus>(WEXITSTATUS(status));
}

TEST(FileWriter, NewFileTakesTheUmaskAndExistingFilesKeepTheirMode) {
    TempDir dir;
    const mode_t mask = ::umask(022);
    ASSERT_EQ(write_file_atomically(dir / "new.bin", kNew), WriteStatus::ok);
    EXPECT_EQ(read_file(dir / "new.bin"), kNew);
    EXPECT_EQ(stat_of(dir / "new.bin").st_mode & 07777, 0644u);
    ::umask(mask);

    for (const mode_t mode : {0600u, 0640u, 0755u, 0200u}) {
        SCOPED_TRACE(mode);
        const std::filesystem::path file = dir / "kept.bin";
        write_file(file, kOld);
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        ASSERT_EQ(write_file_atomically(file, kNew), WriteStatus::ok);
        EXPECT_EQ(read_file(file), kNew);
        EXPECT_EQ(stat_of(file).st_mode & 07777, mode);
    }
    EXPECT_TRUE(leftovers(dir, {"new.bin", "kept.bin"}).empty());
}

TEST(FileWriter, OwnerIsKeptWherePermitted) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
    TempDir dir;
    const std::filesystem::path file = dir / "owned.bin";
    write_file(file, kOld);
    ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
    ASSERT_EQ(write_file_atomically(file, kNew), WriteStatus::ok);
    EXPECT_EQ(stat_of(file).st_uid, 4321u);
    EXPECT_EQ(stat_of(file).st_gid, 4322u);
}

TEST(FileWriter, SymbolicLinksAreFollowedToTheirTarget) {
    TempDir dir;
    std::filesystem::create_directory(dir / "real");
    write_file(dir / "real" / "target.bin", kOld);
    // A relative link, a link to that link, and a link to a file not yet there.
    std::filesystem::create_symlink("real/target.bin", dir / "link.bin");
    std::filesystem::create_symlink(dir / "link.bin", dir / "chain.bin");
    std::filesystem::create_symlink("real/later.bin", dir / "dangling.bin");

    ASSERT_EQ(write_file_atomically(dir / "chain.bin", kNew), WriteStatus::ok);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.bin"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "chain.bin"));
    EXPECT_EQ(read_file(dir / "real" / "target.bin"), kNew);

    ASSERT_EQ(write_file_atomically(dir / "dangling.bin", kOld), WriteStatus::ok);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.bin"));
    EXPECT_EQ(read_file(dir / "real" / "later.bin"), kOld);

    std::filesystem::create_symlink("loop.bin", dir / "loop.bin");
    EXPECT_EQ(write_file_atomically(dir / "loop.bin", kNew), WriteStatus::failed);
}

TEST(FileWriter, HardLinksStayOneFile) {
    TempDir dir;
    write_file(dir / "a.bin", kOld);
    std::filesystem::create_hard_link(dir / "a.bin", dir / "b.bin");
    ASSERT_EQ(write_file_atomically(dir / "a.bin", kNew), WriteStatus::ok);
    EXPECT_EQ(read_file(dir / "b.bin"), kNew);
    EXPECT_EQ(stat_of(dir / "a.bin").st_ino, stat_of(dir / "b.bin").st_ino);
    // Shorter content leaves no tail of the longer one.
    ASSERT_EQ(write_file_atomically(dir / "b.bin", kOld), WriteStatus::ok);
    EXPECT_EQ(read_file(dir / "a.bin"), kOld);
}

TEST(FileWriter, FifoIsWrittenNotReplacedAndNeverWaitsForAReader) {
    TempDir dir;
    const std::filesystem::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // Nobody reads: the write fails at once.
    EXPECT_EQ(write_file_atomically(fifo, kNew), WriteStatus::failed);

    std::vector<uint8_t> received;
    std::thread reader([&] { received = read_file(fifo); });
    // The reader's open waits for a writer; a writer opening first fails.
    WriteStatus status = WriteStatus::failed;
    for (int attempt = 0; attempt < 500 && status != WriteStatus::ok; ++attempt) {
        status = write_file_atomically(fifo, kNew);
        if (status != WriteStatus::ok) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reader.join();
    EXPECT_EQ(status, WriteStatus::ok);
    EXPECT_EQ(received, kNew);
    EXPECT_TRUE(S_ISFIFO(stat_of(fifo).st_mode));
    EXPECT_TRUE(leftovers(dir, {"pipe"}).empty());
}

TEST(FileWriter, DeviceNodesAreWrittenInPlace) {
    TempDir dir;
    // Our own nodes for the null and the full device, so nothing of the
    // system's is at stake.
    const std::filesystem::path null_node = dir / "null", full_node = dir / "full";
    if (::mknod(null_node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        ::mknod(full_node.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make device nodes here (needs root)";
    EXPECT_EQ(write_file_atomically(null_node, kNew), WriteStatus::ok);
    EXPECT_TRUE(S_ISCHR(stat_of(null_node).st_mode));
    EXPECT_EQ(write_file_atomically(full_node, kNew), WriteStatus::failed);
    EXPECT_TRUE(S_ISCHR(stat_of(full_node).st_mode));
    EXPECT_TRUE(leftovers(dir, {"null", "full"}).empty());
}

TEST(FileWriter, FailedWritesLeaveTheTargetAsItWas) {
    TempDir dir;
    const std::vector<uint8_t> big(256 * 1024, 'x');
    write_file(dir / "keep.bin", kOld);
    write_file(dir / "linked.bin", kOld);
    std::filesystem::create_hard_link(dir / "linked.bin", dir / "other-name.bin");

    // A disk that fills up part way.
    for (const char* name : {"keep.bin", "linked.bin", "fresh.bin"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(write_with_file_size_limit(64 * 1024, [&] { return write_file_atomically(dir / name, big); }),
                  WriteStatus::failed);
    }
    EXPECT_EQ(read_file(dir / "keep.bin"), kOld);
    EXPECT_EQ(read_file(dir / "other-name.bin"), kOld);
    EXPECT_FALSE(std::filesystem::exists(dir / "fresh.bin"));

    // A file marked read-only is refused, also for root.
    ASSERT_EQ(::chmod((dir / "keep.bin").c_str(), 0444), 0);
    EXPECT_EQ(write_file_atomically(dir / "keep.bin", kNew), WriteStatus::failed);
    EXPECT_EQ(read_file(dir / "keep.bin"), kOld);
    // A directory is no file.
    std::filesystem::create_directory(dir / "folder");
    EXPECT_EQ(write_file_atomically(dir / "folder", kNew), WriteStatus::failed);
    EXPECT_TRUE(leftovers(dir, {"keep.bin", "linked.bin", "other-name.bin", "folder"}).empty());
}

TEST(FileWriter, ReadOnlyDirectory) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
    TempDir dir;
    write_file(dir / "keep.bin", kOld);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    EXPECT_EQ(write_file_atomically(dir / "keep.bin", kNew), WriteStatus::failed);
    EXPECT_EQ(write_file_atomically(dir / "new.bin", kNew), WriteStatus::failed);
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(read_file(dir / "keep.bin"), kOld);
    EXPECT_TRUE(leftovers(dir, {"keep.bin"}).empty());
}

TEST(FileWriter, NamesTooLongAreToldApart) {
    TempDir dir;
    EXPECT_EQ(write_file_atomically(dir / std::string(300, 'n'), kNew), WriteStatus::name_too_long);
    // A long name that the system takes is used whole.
    const std::string long_name(250, 'l');
    ASSERT_EQ(write_file_atomically(dir / long_name, kNew), WriteStatus::ok);
    EXPECT_EQ(read_file(dir / long_name), kNew);
    EXPECT_TRUE(leftovers(dir, {long_name}).empty());
}

// A writer killed outright leaves its temporary file; the next write to
// the same name removes it, while one of a live writer stays.
TEST(FileWriter, StaleTemporaryFilesOfDeadWritersAreRemoved) {
    TempDir dir;
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    const std::string stale = ".out.bin.quelix-" + std::to_string(dead);
    const std::string live = ".out.bin.quelix-1";
    const std::string unrelated = ".out.bin.quelix-notapid";
    for (const std::string& name : {stale, live, unrelated}) write_file(dir / name, kOld);

    ASSERT_EQ(write_file_atomically(dir / "out.bin", kNew), WriteStatus::ok);
    EXPECT_FALSE(std::filesystem::exists(dir / stale));
    EXPECT_TRUE(std::filesystem::exists(dir / live));
    EXPECT_TRUE(std::filesystem::exists(dir / unrelated));
}

// Ctrl+C or a kill during a long write: the program ends as the signal asks,
// without its temporary file and with the old file whole.
TEST(FileWriter, InterruptDuringAWriteRemovesTheTemporaryFile) {
    for (const int signo : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signo);
        TempDir dir;
        write_file(dir / "keep.bin", kOld);
        const pid_t child = fork();
        if (child == 0) {
            const std::vector<uint8_t> big(std::size_t{192} << 20, 'x');
            write_file_atomically(dir / "keep.bin", big);
            _exit(0);
        }
        // Waits for the temporary file to appear, then interrupts.
        const std::filesystem::path temp = dir / (".keep.bin.quelix-" + std::to_string(child));
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(temp) && std::chrono::steady_clock::now() < give_up)
            std::this_thread::yield();
        const bool started = std::filesystem::exists(temp);
        ::kill(child, signo);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(started);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the write ended before the signal came";
        EXPECT_EQ(WTERMSIG(status), signo);
        EXPECT_EQ(read_file(dir / "keep.bin"), kOld);
        EXPECT_TRUE(leftovers(dir, {"keep.bin"}).empty());
    }
}

volatile std::sig_atomic_t handler_ran = 0;
void note_signal(int) { handler_ran = 1; }

// A program that handles Ctrl+C itself (the command-line tool) has its
// handler run during a write; the write stops without its temporary file,
// leaves the old file whole and says it was interrupted.
TEST(FileWriter, InterruptTheProgramHandlesStopsTheWrite) {
    TempDir dir;
    write_file(dir / "keep.bin", kOld);
    const pid_t child = fork();
    if (child == 0) {
        struct sigaction action {};
        action.sa_handler = note_signal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        const std::vector<uint8_t> big(std::size_t{192} << 20, 'x');
        const WriteStatus status = write_file_atomically(dir / "keep.bin", big);
        _exit(status == WriteStatus::interrupted && handler_ran == 1 ? 0 : 1);
    }
    const std::filesystem::path temp = dir / (".keep.bin.quelix-" + std::to_string(child));
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(temp) && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
    const bool started = std::filesystem::exists(temp);
    ::kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(started);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write was not stopped, or the program's handler did not run";
    EXPECT_EQ(read_file(dir / "keep.bin"), kOld);
    EXPECT_TRUE(leftovers(dir, {"keep.bin"}).empty());
}

}  // namespace
}  // namespace quelix
