// Reading a whole file (a loaded document, a logo) with each way it can fail
// told apart, so the caller can show its own message for each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quelix {

enum class ReadResult { ok, cannot_open, no_size, too_large, read_error };

// The whole of a regular file at `path` into `bytes`; a file larger than
// `max_bytes` is not read (too_large), anything but a regular file cannot be
// opened.
ReadResult read_whole_file(const std::string& path, std::uintmax_t max_bytes, std::vector<uint8_t>& bytes);

}  // namespace quelix
