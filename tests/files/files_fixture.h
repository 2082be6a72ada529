// A program state on a headless host and a temporary directory, for the
// save and load tests.
#pragma once

#include "core/headless_host.h"
#include "program/program_state.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quelix::test {

class FilesTest : public ::testing::Test {
protected:
    // Makes `bytes` the current document of `type`.
    void set_document(std::vector<uint8_t> bytes, uint16_t type) {
        state.document.assign(std::move(bytes));
        state.settings.capture_type = type;
        state.document_type = type;
    }

    void answer_dialog(const std::filesystem::path& path, int filter_index = 1) {
        host.file_answers.push_back(FileDialogAnswer{path.string(), filter_index});
    }

    std::vector<uint8_t> document_bytes() const {
        return {state.document.bytes().begin(), state.document.bytes().end()};
    }

    static std::vector<uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

    TempDir dir;
    HeadlessHost host;
    ProgramState state{host};
};

}  // namespace quelix::test
