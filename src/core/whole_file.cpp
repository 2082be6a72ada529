#include "core/whole_file.h"

#include "core/large_pages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace quelix {
namespace {

// Opens `path` only when it is a regular file. O_NONBLOCK keeps the open of
// a FIFO from waiting for a writer; a regular file reads the same with it.
ReadResult open_regular_file(const std::string& path, int& fd, struct stat& st) {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENAMETOOLONG ? ReadResult::name_too_long : ReadResult::cannot_open;
    ReadResult result = ReadResult::ok;
    if (::fstat(fd, &st) != 0) result = ReadResult::no_size;
    else if (!S_ISREG(st.st_mode)) result = ReadResult::not_regular;
    if (result != ReadResult::ok) ::close(fd);
    return result;
}

// Up to bytes.size() bytes; the vector is cut to what the file held.
ReadResult read_into(int fd, std::vector<uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ReadResult::read_error;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return ReadResult::ok;
}

}  // namespace

ReadResult read_whole_file(const std::string& path, std::uintmax_t max_bytes, std::vector<uint8_t>& bytes) {
    int fd = -1;
    struct stat st {};
    ReadResult result = open_regular_file(path, fd, st);
    if (result != ReadResult::ok) return result;
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) {
        result = ReadResult::too_large;
    } else {
        try {
            // Room for the zero byte a document ends with, so taking it copies nothing.
            bytes.reserve(size + 1);
            advise_large_pages(bytes.data(), size);
            bytes.resize(size);
            result = read_into(fd, bytes);
        } catch (const std::bad_alloc&) {
            result = ReadResult::out_of_memory;
        }
        // A file that shrank while it was read was not read whole.
        if (result == ReadResult::ok && bytes.size() != size) result = ReadResult::read_error;
        if (result != ReadResult::ok) bytes.clear();
    }
    ::close(fd);
    return result;
}

ReadResult read_file_start(const std::string& path, std::size_t count, std::vector<uint8_t>& bytes) {
    int fd = -1;
    struct stat st {};
    const ReadResult opened = open_regular_file(path, fd, st);
    if (opened != ReadResult::ok) return opened;
    bytes.assign(count, 0);
    const ReadResult result = read_into(fd, bytes);
    if (result != ReadResult::ok) bytes.clear();
    ::close(fd);
    return result;
}

}  // namespace quelix
