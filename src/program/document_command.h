// The common ending of the Load, Download and Capture commands, shared by
// the desktop program and the command-line tool.
#pragma once

#include <cstdint>

namespace quelix {

struct ProgramState;

enum class DocumentCommand { kLoad, kDownload, kCapture };

// With a document (result above 0) it becomes the shown one of type
// capture_type. Otherwise a Load, or a capture that failed after the link
// opened, leaves no document; a capture that failed while opening the link
// (quiet_link_errors still set) stores the failure length and leaves the
// document type as it was. Clears the busy flag. Returns document_present.
uint16_t end_document_command(ProgramState& state, DocumentCommand command, int32_t result);

}  // namespace quelix
