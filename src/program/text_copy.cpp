/*
 * Handles OK in the text copy dialog: a valid checked button replaces the stored copy format,
 * otherwise the stored format is used.
 */
#include "program/text_copy.h"

#include "program/document_type.h"
#include "textview/text_export.h"

namespace quelix {

int32_t accept_text_copy(ProgramState& state, uint16_t checked) {
    const bool valid_checked = checked == kCopyText || checked == kCopyExcel;
    const uint16_t stored = state.settings.text_copy_format;
    if (valid_checked) state.settings.text_copy_format = checked;
    const uint16_t format = valid_checked ? checked : stored;
    // A stored format that is neither kCopyText nor kCopyExcel gives -1 and nothing is exported.
    if (format != kCopyText && format != kCopyExcel) return -1;
    return export_text(text_context(state), nullptr, format, shown_document_type(state));
}


}  // namespace quelix
