// Reading back what a PDF printer wrote: the page count of the file.
#pragma once

#include "support/temp_dir.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace quelix::test {

// Page objects are "/Type /Page"; the page tree is "/Type /Pages".
inline int pdf_page_count(const std::filesystem::path& pdf) {
    const std::vector<uint8_t> bytes = read_file(pdf);
    const std::string text(bytes.begin(), bytes.end());
    int pages = 0;
    for (std::size_t at = text.find("/Type"); at != std::string::npos; at = text.find("/Type", at + 1)) {
        std::size_t name = text.find_first_not_of(" \r\n\t", at + 5);
        if (name == std::string::npos) break;
        const std::string_view rest = std::string_view(text).substr(name);
        if (rest.starts_with("/Page") && !rest.starts_with("/Pages")) ++pages;
    }
    return pages;
}

}  // namespace quelix::test
