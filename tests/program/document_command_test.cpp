#include "program/document_command.h"
#include "core/headless_host.h"
#include "program/program_state.h"

#include <gtest/gtest.h>

namespace quelix {
namespace {

// Only a new document replaces the one shown; a failed or empty result
// keeps it, its type and the enabled commands.
TEST(DocumentCommand, CommonEnding) {
    struct Case {
        int32_t result;
        uint16_t present_after;
        uint16_t type_after;
    };
    // Before each case: a plot of 3 bytes is shown, capture type set to 20.
    const Case cases[] = {
        {3, 1, 20},
        {0, 1, 21},
        {-1, 1, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("result " + std::to_string(c.result));
        HeadlessHost host;
        ProgramState state(host);
        state.document.assign({'a', 'b', 'c'});
        state.document_present = 1;
        state.document_type = 21;
        state.settings.capture_type = 20;
        state.busy = 1;
        EXPECT_EQ(end_document_command(state, c.result), c.present_after);
        EXPECT_EQ(state.document_type, c.type_after);
        EXPECT_EQ(state.document.length(), 3);
        EXPECT_EQ(state.busy, 0);
    }
}

// Nothing shown and nothing new: still nothing.
TEST(DocumentCommand, FailureWithoutADocumentLeavesNone) {
    HeadlessHost host;
    ProgramState state(host);
    state.busy = 1;
    EXPECT_EQ(end_document_command(state, -1), 0);
    EXPECT_EQ(state.document_type, 0);
    EXPECT_EQ(state.busy, 0);
}

}  // namespace
}  // namespace quelix
