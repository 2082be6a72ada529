#include "core/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quelix {

ReadResult read_whole_file(const std::string& path, std::uintmax_t max_bytes, std::vector<uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ReadResult::cannot_open;
    struct stat st {};
    ReadResult result = ReadResult::ok;
    if (::fstat(fd, &st) != 0) {
        result = ReadResult::no_size;
    } else if (!S_ISREG(st.st_mode)) {
        result = ReadResult::cannot_open;
    } else if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) {
        result = ReadResult::too_large;
    } else {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                result = ReadResult::read_error;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        if (result != ReadResult::ok) bytes.clear();
    }
    ::close(fd);
    return result;
}

}  // namespace quelix
