// One checked write of a whole file, with the message the user sees when it
// fails. Shared by the document writer and the text export.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace quelix {

class Host;

inline constexpr std::string_view kDiskErrorMessage = "Disk Error While Saving File";
// A path the system refuses as too long is not a disk error.
inline constexpr std::string_view kNameTooLongMessage = "File name too long";
// The user stopped the run (Host::stop_requested).
inline constexpr std::string_view kTerminatedMessage = "Terminated from keyboard";

// Writes `data` as the whole file (core/atomic_file.h); 1, or 0 after "Disk
// Error While Saving File" (or "File name too long"). A run that has failed
// already writes nothing (its failure has been reported); one the user
// stopped, before or during the write, ends with "Terminated from
// keyboard" and leaves the file as it was.
int write_checked(Host& host, const std::filesystem::path& file, std::span<const uint8_t> data);

}  // namespace quelix
