// The file dialogs' type lists, kept as the program's numbered filter texts
// ("Description|pattern|...|", the last character being the separator), and
// the two-letter extension comparison every file command uses.
#pragma once

#include "core/file_dialog.h"
#include "program/filter_numbers.h"

#include <string>
#include <string_view>
#include <vector>

namespace quelix {

// The filter text itself; empty for a number that names none.
std::string_view filter_text(int number);

// Extension table entries hold at most 7 characters.
inline constexpr std::size_t kExtensionEntryMax = 7;

struct FilterList {
    std::vector<FileFilter> filters;
    // One entry per pattern beginning with "*", the text after its first
    // two characters ("bmp" for "*.bmp"); filter index 1 is entry 0.
    std::vector<std::string> extensions;
};

// Splits the filter text at its separator into description/pattern pairs
// and fills the extension table.
FilterList load_filter_list(int number);


}  // namespace quelix
