// The display dispatch: hands the current document to the renderer of the
// current capture type.
#pragma once

#include "program/document_type.h"

#include <cstdint>
#include <vector>

namespace quelix {

struct ProgramState;

// Draws state.document for settings.capture_type; types without a renderer
// show nothing.
void display_document(ProgramState& state);

// A new document has arrived whole: the one shown goes (its text and its
// drawing) and `bytes` take its place, drawn now unless `draw` leaves that to
// the caller. Until then a capture or load leaves the shown document alone.
void replace_document(ProgramState& state, std::vector<uint8_t> bytes, DrawLoaded draw);

}  // namespace quelix
