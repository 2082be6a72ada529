/*
 * Finishes a document command: a positive result adopts the new document, then the busy flag is
 * cleared.
 */
#include "program/document_command.h"

#include "program/document_type.h"
#include "program/program_state.h"

namespace quelix {

uint16_t end_document_command(ProgramState& state, int32_t result) {
    if (result > 0) adopt_new_document(state);
    state.busy = 0;
    return state.document_present;
}

}  // namespace quelix
