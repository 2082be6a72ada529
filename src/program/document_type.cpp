/*
 * Answers the shown document's type from its stored type, and on adoption marks a document present
 * with the current capture type.
 */
#include "program/document_type.h"

#include "program/program_state.h"

namespace quelix {

uint16_t shown_document_type(const ProgramState& state) {
    return state.document.present() ? state.document_type : uint16_t{0};
}

void adopt_new_document(ProgramState& state) {
    state.document_present = 1;
    state.document_type = state.settings.capture_type;
}

}  // namespace quelix
