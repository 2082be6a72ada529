/*
 * Closes a document command: adopts the new document on success, else drops it or marks it failed,
 * and clears busy.
 */
#include "core/document_command.h"

#include "core/document_type.h"
#include "core/program_state.h"

namespace quelix {

uint16_t end_document_command(ProgramState& state, DocumentCommand command, int32_t result) {
    if (result > 0) {
        adopt_new_document(state);
    } else if (command == DocumentCommand::kLoad || !state.link.quiet_link_errors) {
        state.document_present = 0;
        state.document.release();
        state.document_type = 0;
    } else {
        // With quiet link errors, a failure other than a load keeps the document, marked failed
        // with -1.
        state.document.set_failed(-1);
    }
    state.busy = 0;
    return state.document_present;
}

}  // namespace quelix
