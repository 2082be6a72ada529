// The real-file corpus: the folder QUELIX_CORPUS names (a relative name is
// taken from the repository's top folder). Unset, the corpus tests skip and
// say so; set to a folder that is missing or empty, they fail, so a wrong
// path never passes as a green run.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace quelix::test {

// Sets `dir` to the corpus folder `sub` ("images", "hpgl"), or skips or
// fails the running test and leaves `dir` empty: the caller then returns.
inline void require_corpus(const std::string& sub, std::filesystem::path& dir) {
    dir.clear();
    const char* named = std::getenv("QUELIX_CORPUS");
    if (named == nullptr) GTEST_SKIP() << "QUELIX_CORPUS is not set: no real-world files are tested";
    std::filesystem::path root = named;
    if (root.is_relative()) root = std::filesystem::path(QUELIX_SOURCE_DIR) / root;
    const std::filesystem::path folder = root / sub;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error) || std::filesystem::is_empty(folder, error)) {
        FAIL() << "QUELIX_CORPUS=" << named << ": " << folder.string() << " is missing or empty";
    }
    dir = folder;
}

}  // namespace quelix::test
