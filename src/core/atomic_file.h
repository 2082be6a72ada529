// Whole-file writes that never leave a half-written file where the user
// asked for one.
//
// A regular file (new or old) is written to a temporary file beside it and
// renamed over it only when every byte was written and flushed; the
// temporary file takes the old file's mode and, where permitted, its owner.
// A symbolic link is followed: its target is written, the link stays. A file
// with further hard links is rewritten in place, so every name keeps seeing
// it, and put back as it was when the write fails. A device or FIFO is
// written directly, never replaced; a FIFO nobody reads fails at once
// instead of blocking. A target marked read-only is refused, as a plain
// open for writing would refuse it (also for root).
//
// The temporary file is removed when the write fails and when SIGINT or
// SIGTERM arrives during it: the signal then ends the program as usual, or,
// where the program handles it itself, its handler runs and the write stops
// with `interrupted`. One left by a writer that was killed outright is
// removed by the next write to the same name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace quelix {

enum class WriteStatus { ok, failed, name_too_long, interrupted };

WriteStatus write_file_atomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace quelix
