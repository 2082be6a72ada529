// Reading a whole file (a loaded document, a logo, the settings) with each
// way it can fail told apart, so the caller can show its own message for
// each. Only regular files are read: a directory, FIFO or device is "not
// regular", and never makes the program wait.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quelix {

enum class ReadResult { ok, cannot_open, not_regular, name_too_long, no_size, too_large, out_of_memory, read_error };

// The whole of a regular file at `path` into `bytes`; a file larger than
// `max_bytes` is not read (too_large).
ReadResult read_whole_file(const std::string& path, std::uintmax_t max_bytes, std::vector<uint8_t>& bytes);

// The first `count` bytes of a regular file, or all of a shorter one.
ReadResult read_file_start(const std::string& path, std::size_t count, std::vector<uint8_t>& bytes);

}  // namespace quelix
