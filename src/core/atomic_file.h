// Whole-file writes that never leave a truncated file: the bytes go to a
// temporary file beside the target, which is renamed over it only when every
// byte was written and flushed. A target marked read-only is refused and
// left alone, as a plain open for writing would refuse it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace quelix {

bool write_file_atomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace quelix
