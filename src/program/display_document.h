// The display dispatch: hands the current document to the renderer of the
// current capture type.
#pragma once

namespace quelix {

struct ProgramState;

// Draws state.document for settings.capture_type; types without a renderer
// show nothing.
void display_document(ProgramState& state);

}  // namespace quelix
