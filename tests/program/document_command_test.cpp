#include "program/document_command.h"
#include "link/link_session.h"
#include "core/headless_host.h"
#include "program/program_state.h"

#include <gtest/gtest.h>

namespace quelix {
namespace {

TEST(DocumentCommand, CommonEnding) {
    struct Case {
        DocumentCommand command;
        int32_t result;
        uint16_t quiet;
        uint16_t present_after;
        uint16_t type_after;
        int32_t length_after;
    };
    // Before each case: a plot of 3 bytes is shown, capture type set to 20.
    const Case cases[] = {
        {DocumentCommand::kCapture, 3, 0, 1, 20, 3},
        {DocumentCommand::kLoad, -1, 0, 0, 0, 0},
        {DocumentCommand::kLoad, -1, 1, 0, 0, 0},
        {DocumentCommand::kCapture, -1, 0, 0, 0, 0},
        {DocumentCommand::kCapture, -1, 1, 1, 21, -1},  // failed while opening the link
        {DocumentCommand::kDownload, -1, 1, 1, 21, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(&c - cases));
        HeadlessHost host;
        ProgramState state(host);
        state.document.assign({'a', 'b', 'c'});
        state.document_present = 1;
        state.document_type = 21;
        state.settings.capture_type = 20;
        state.busy = 1;
        state.link.quiet_link_errors = c.quiet;
        EXPECT_EQ(end_document_command(state, c.command, c.result), c.present_after);
        EXPECT_EQ(state.document_type, c.type_after);
        EXPECT_EQ(state.document.length(), c.length_after);
        EXPECT_EQ(state.busy, 0);
    }
}

}  // namespace
}  // namespace quelix
