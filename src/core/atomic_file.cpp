#include "core/atomic_file.h"

#include "core/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelix {
namespace {

// The kernel's own limit on links followed in one lookup.
constexpr int kMaxLinkHops = 40;
// Of the target's name, so the temporary name stays within NAME_MAX.
constexpr std::size_t kTempNameKeep = 200;
constexpr std::string_view kTempMarker = ".quelix-";
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM};

WriteStatus failure_from_errno() {
    return errno == ENAMETOOLONG ? WriteStatus::name_too_long : WriteStatus::failed;
}

// Set when a program's own handler took SIGINT or SIGTERM during a write.
volatile std::sig_atomic_t write_interrupted = 0;
// Bytes per write call: an interrupted write stops within one of them.
constexpr std::size_t kWriteChunk = std::size_t{1} << 20;

bool write_all(int fd, std::span<const uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size() && write_interrupted == 0) {
        const ssize_t n = ::write(fd, bytes.data() + done, std::min(kWriteChunk, bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return write_interrupted == 0;
}

// Signals held back while a block of work must not be cut in two. A held
// SIGPIPE (a reader that went away) is dropped: the write has seen EPIPE.
class HeldSignals {
public:
    explicit HeldSignals(std::initializer_list<int> signals) {
        sigemptyset(&held_);
        for (const int s : signals) sigaddset(&held_, s);
        pthread_sigmask(SIG_BLOCK, &held_, &before_);
    }
    ~HeldSignals() {
        sigset_t pending;
        if (sigismember(&held_, SIGPIPE) == 1 && !sigismember(&before_, SIGPIPE) && sigpending(&pending) == 0 &&
            sigismember(&pending, SIGPIPE) == 1) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec now{};
            sigtimedwait(&pipe, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t held_;
    sigset_t before_;
};

// The temporary file being written, and the program's own handlers of the
// cleanup signals, for the signal handler below.
char temp_path[PATH_MAX];
volatile std::sig_atomic_t temp_armed = 0;
void (*program_handlers[std::size(kCleanupSignals)])(int) = {};

void remove_temp_and_resignal(int signo) {
    for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i) {
        if (kCleanupSignals[i] != signo || program_handlers[i] == nullptr) continue;
        // The program decides what the signal means; the write stops and
        // cleans up after itself.
        write_interrupted = 1;
        program_handlers[i](signo);
        return;
    }
    if (temp_armed != 0) ::unlink(temp_path);
    ::signal(signo, SIG_DFL);
    ::raise(signo);
}

// While it lives, SIGINT and SIGTERM remove the temporary file before they
// end the program; signals the program ignores stay ignored.
class TempFileGuard {
public:
    explicit TempFileGuard(const std::string& path) {
        if (path.size() >= sizeof temp_path) return;  // the create fails with ENAMETOOLONG
        std::memcpy(temp_path, path.c_str(), path.size() + 1);
        temp_armed = 1;
        struct sigaction action {};
        action.sa_handler = remove_temp_and_resignal;
        sigemptyset(&action.sa_mask);
        write_interrupted = 0;
        for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i) {
            sigaction(kCleanupSignals[i], nullptr, &before_[i]);
            const bool own_handler = (before_[i].sa_flags & SA_SIGINFO) == 0 && before_[i].sa_handler != SIG_DFL &&
                                     before_[i].sa_handler != SIG_IGN;
            program_handlers[i] = own_handler ? before_[i].sa_handler : nullptr;
            if (before_[i].sa_handler != SIG_IGN) sigaction(kCleanupSignals[i], &action, nullptr);
        }
        installed_ = true;
    }
    ~TempFileGuard() {
        if (!installed_) return;
        for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i) sigaction(kCleanupSignals[i], &before_[i], nullptr);
        temp_armed = 0;
        write_interrupted = 0;
    }
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;

private:
    struct sigaction before_[std::size(kCleanupSignals)] {};
    bool installed_ = false;
};

// The file a name finally refers to, following symbolic links; the name
// itself when it names nothing (yet).
std::optional<std::string> resolve_links(std::string path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
        target.resize(static_cast<std::size_t>(n));
        const std::size_t slash = path.rfind('/');
        path = target.front() == '/' || slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
    }
    errno = ELOOP;
    return std::nullopt;
}

// A rename would replace a file the user marked read-only, where a plain
// open for writing fails; refuse it the same way (also for root, who may
// write anything: the permission bits decide).
bool read_only_target(const std::string& path, const struct stat& st) {
    return ::access(path.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0;
}

// Devices and FIFOs take the bytes as they are; there is nothing to replace.
WriteStatus write_to_device(const std::string& path, std::span<const uint8_t> bytes) {
    // Without O_NONBLOCK, opening a FIFO nobody reads would wait forever.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failure_from_errno();
    bool ok = ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
    {
        HeldSignals no_sigpipe{SIGPIPE};
        ok = ok && write_all(fd, bytes);
    }
    ok = ::close(fd) == 0 && ok;
    return ok ? WriteStatus::ok : WriteStatus::failed;
}

// A file with further hard links is rewritten where it is, so that every
// name keeps it; space is reserved first, and a failed write puts the old
// bytes back. An interrupt waits until the file is whole again.
WriteStatus rewrite_in_place(const std::string& path, const struct stat& st, std::span<const uint8_t> bytes) {
    std::vector<uint8_t> old;
    if (read_whole_file(path, static_cast<std::uintmax_t>(st.st_size), old) != ReadResult::ok)
        return WriteStatus::failed;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return failure_from_errno();
    bool ok = true;
    if (!bytes.empty() && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0)
        ok = errno == EOPNOTSUPP || errno == ENOSYS;  // no reservation on this file system: try anyway
    if (ok) {
        HeldSignals no_interrupt{SIGINT, SIGTERM, SIGPIPE};
        const auto put = [fd](std::span<const uint8_t> content) {
            return ::lseek(fd, 0, SEEK_SET) == 0 && write_all(fd, content) &&
                   ::ftruncate(fd, static_cast<off_t>(content.size())) == 0 && ::fsync(fd) == 0;
        };
        ok = put(bytes);
        if (!ok) put(old);
    }
    ok = ::close(fd) == 0 && ok;
    return ok ? WriteStatus::ok : WriteStatus::failed;
}

// Temporary files of writers that were killed outright: named after the
// target with the writer's process id, which no longer runs.
void remove_stale_temps(const std::string& dir, std::string_view prefix) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    while (const dirent* entry = ::readdir(d)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix)) continue;
        const std::string_view digits = name.substr(prefix.size());
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(std::string(digits)));
        if (pid == ::getpid() || pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        ::unlinkat(::dirfd(d), entry->d_name, 0);
    }
    ::closedir(d);
}

WriteStatus replace_through_temp(const std::string& target, const struct stat* old, std::span<const uint8_t> bytes) {
    const std::size_t slash = target.rfind('/');
    const std::string dir_prefix = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = target.substr(dir_prefix.size());
    if (name.empty()) {
        errno = EISDIR;
        return WriteStatus::failed;
    }
    const std::string temp_prefix = "." + name.substr(0, kTempNameKeep) + std::string(kTempMarker);
    remove_stale_temps(dir_prefix.empty() ? "." : dir_prefix, temp_prefix);
    const std::string temp = dir_prefix + temp_prefix + std::to_string(::getpid());

    TempFileGuard guard(temp);
    ::unlink(temp.c_str());  // only an earlier, killed run with this process id made it
    // An old file's content is no more readable while it is written than it was.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, old ? 0600 : 0666);
    if (fd < 0) return failure_from_errno();
    bool ok = true;
    if (old != nullptr) {
        [[maybe_unused]] const int owner_kept = ::fchown(fd, old->st_uid, old->st_gid);  // where permitted
        ok = ::fchmod(fd, old->st_mode & 07777) == 0;
    }
    ok = ok && write_all(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    const bool interrupted = write_interrupted != 0;
    if (interrupted || !ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        errno = error;
        return interrupted ? WriteStatus::interrupted : failure_from_errno();
    }
    return WriteStatus::ok;
}

}  // namespace

WriteStatus write_file_atomically(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    const std::optional<std::string> target = resolve_links(path.string());
    if (!target) return failure_from_errno();
    struct stat st {};
    if (::stat(target->c_str(), &st) != 0) {
        if (errno != ENOENT) return failure_from_errno();
        return replace_through_temp(*target, nullptr, bytes);
    }
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return WriteStatus::failed;
    }
    if (!S_ISREG(st.st_mode)) return write_to_device(*target, bytes);
    if (read_only_target(*target, st)) {
        errno = EACCES;
        return WriteStatus::failed;
    }
    if (st.st_nlink > 1) return rewrite_in_place(*target, st, bytes);
    return replace_through_temp(*target, &st, bytes);
}

}  // namespace quelix
