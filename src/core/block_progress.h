// How much of an arriving block is in, in the words both the command-line
// tool and the desktop window show.
#pragma once

#include <cstdint>
#include <string>

namespace quelix {

// Whole percent of `announced`, 100 once everything is in; 0 when nothing
// was announced.
int block_percent(uint64_t received, uint64_t announced);

// "Received 1024 of 4096 bytes (25%)"
std::string block_progress_text(uint64_t received, uint64_t announced);

}  // namespace quelix
