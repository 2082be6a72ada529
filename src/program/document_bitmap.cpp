/*
 * Gives the shown document as a bitmap according to its kind's content: bitmap documents are
 * copied out of the capture buffer, drawings are rendered from the display metafile, and text
 * gives nothing. A failed copy allocation is reported before nothing is returned.
 */
#include "program/document_bitmap.h"

#include "core/byte_order.h"
#include "display/bitmap_document.h"
#include "image/dib.h"
#include "program/document_kinds.h"
#include "program/document_type.h"

#include <algorithm>
#include <new>

namespace quelix {

namespace {

constexpr std::string_view kCopyOutOfMemory = "Out of memory copying bitmap";

std::optional<std::vector<uint8_t>> copy_bitmap(ProgramState& state, bool with_file_header) {
    const std::span<const uint8_t> doc = state.document.bytes();
    // Without the file header the copy skips kBmpFileHeaderSize bytes; min keeps a document
    // shorter than that header from reaching past its end, so it yields an empty copy.
    const std::size_t from = with_file_header ? 0 : std::min(kBmpFileHeaderSize, doc.size());
    try {
        return std::vector<uint8_t>(doc.begin() + static_cast<std::ptrdiff_t>(from), doc.end());
    } catch (const std::bad_alloc&) {
        report_failure(state.host, kCopyOutOfMemory);
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::vector<uint8_t>> document_to_bitmap(ProgramState& state, bool with_file_header) {
    const DocumentKind* kind = document_kind(shown_document_type(state));
    if (kind == nullptr) return std::nullopt;
    switch (kind->content) {
    case Content::bitmap: return copy_bitmap(state, with_file_header);
    case Content::drawing: return render_display(state.display, state.host, with_file_header);
    case Content::text: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace quelix
