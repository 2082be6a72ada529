#include "program/display_document.h"

#include "program/document_kinds.h"
#include "program/program_state.h"

namespace quelix {

void display_document(ProgramState& state) {
    if (const DocumentKind* kind = document_kind(state.settings.capture_type)) {
        kind->display(state, state.document.bytes());
    }
}

}  // namespace quelix
