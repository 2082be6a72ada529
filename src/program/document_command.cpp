#include "program/document_command.h"

#include "program/document_type.h"
#include "link/link_session.h"
#include "program/program_state.h"

namespace quelix {

uint16_t end_document_command(ProgramState& state, DocumentCommand command, int32_t result) {
    if (result > 0) {
        adopt_new_document(state);
    } else if (command == DocumentCommand::kLoad || !state.link.quiet_link_errors) {
        state.document_present = 0;
        state.document.release();
        state.document_type = 0;
    } else {
        state.document.set_failed(-1);
    }
    state.busy = 0;
    return state.document_present;
}

}  // namespace quelix
