// OK in the "Copy to Clipboard" dialog for text documents.
#pragma once

#include "program/program_state.h"

#include <cstdint>

namespace quelix {

// Stores the checked button (0 when none is) as the copy format and copies
// the shown text document in it; the exported length, or -1.
int32_t accept_text_copy(ProgramState& state, uint16_t checked);

}  // namespace quelix
