/*
 * Draws the current document through its kind's display function, and swaps in a new document
 * after dropping the old text view and display metafile, drawing it now or leaving that to the
 * caller.
 */
#include "program/display_document.h"

#include "program/document_kinds.h"
#include "program/program_state.h"
#include "display/display_metafile.h"

#include <utility>

namespace quelix {

void display_document(ProgramState& state) {
    if (const DocumentKind* kind = document_kind(state.settings.capture_type)) {
        kind->display(state, state.document.bytes());
    }
}

void replace_document(ProgramState& state, std::vector<uint8_t> bytes, DrawLoaded draw) {
    state.text_view.clear();
    delete_display_metafile(state.display);
    state.document.assign(std::move(bytes));
    if (draw == DrawLoaded::now) display_document(state);
}

}  // namespace quelix
