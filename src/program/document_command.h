// The common ending of the Load, Download and Capture commands, shared by
// the desktop program and the command-line tool.
#pragma once

#include <cstdint>

namespace quelix {

struct ProgramState;

// With a document (result above 0) it becomes the shown one of type
// capture_type. Otherwise the command gave nothing new, and the document
// shown before stays as it was. Clears the busy flag. Returns
// document_present.
uint16_t end_document_command(ProgramState& state, int32_t result);

}  // namespace quelix
