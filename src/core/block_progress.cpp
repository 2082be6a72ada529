/*
 * Turns byte counts into a truncated whole percent and the progress sentence that shows it.
 */
#include "core/block_progress.h"

namespace quelix {

int block_percent(uint64_t received, uint64_t announced) {
    if (announced == 0) return 0;
    if (received >= announced) return 100;
    // Truncates: 1023 of 4096 is 102300 / 4096 = 24, not 25.
    return static_cast<int>(received * 100 / announced);
}

std::string block_progress_text(uint64_t received, uint64_t announced) {
    return "Received " + std::to_string(received) + " of " + std::to_string(announced) + " bytes (" +
           std::to_string(block_percent(received, announced)) + "%)";
}

}  // namespace quelix
