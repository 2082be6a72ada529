#include "program/document_kinds.h"

#include "core/settings.h"

#include <gtest/gtest.h>

namespace quelix {
namespace {

// The window asks is_text_document whether the shown document is text; the
// commands ask the table. Both must name the same kinds.
TEST(DocumentKinds, TextKindsAreTheTextDocuments) {
    for (uint16_t type = 0; type < 100; ++type) {
        const DocumentKind* kind = document_kind(type);
        EXPECT_EQ(kind != nullptr && kind->content == Content::text, is_text_document(type)) << "type " << type;
    }
}

}  // namespace
}  // namespace quelix
