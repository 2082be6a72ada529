// What the document on screen is. Save, Copy, Print, the text export and
// the command-line convert all ask this, never the capture type chosen in
// Setup, which may have changed since the document arrived.
#pragma once

#include <cstdint>

namespace quelix {

struct ProgramState;

// The type of the document shown (a capture or load that just succeeded
// included), 0 when there is none.
uint16_t shown_document_type(const ProgramState& state);

// Whether a new document is drawn for showing at once, or left for the
// caller to draw (display_document) when it needs the display: a conversion
// that writes a bitmap document as a bitmap never does.
enum class DrawLoaded { now, by_caller };

// A capture or load has just replaced the document: from now on it is the
// one shown, of the capture type it arrived as.
void adopt_new_document(ProgramState& state);

}  // namespace quelix
