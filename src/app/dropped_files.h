// Files dropped onto the window: what a drag carries, and which drops the
// window loads.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

class QMimeData;

namespace quelix {

// The local files a drag carries, in order; nothing when it carries
// anything else as well.
std::vector<std::filesystem::path> dropped_files(const QMimeData& data);

// One file loads as Load does; several only when they are to be merged as
// traces into one plot.
bool accepts_dropped_files(std::size_t count, bool multiple_traces);

}  // namespace quelix
