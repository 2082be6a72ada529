// What the window calls the document it shows, in its title and status
// line: the file it came from or went to, or what was captured from which
// analyser.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

namespace quelix {

// "plot", "screen bitmap", "service log" ... for a capture type.
std::string capture_kind_name(uint16_t capture_type);

// "Captured plot (5862A)"; without a model name "Captured plot".
std::string captured_document_name(uint16_t capture_type, std::string_view model);

// "Captured plot from 5862A"; without a model name "Captured plot".
std::string captured_status(uint16_t capture_type, std::string_view model);

// "plot.hgl — Quelix"; with no document shown, the program's own title.
QString window_title_for(std::string_view document_name);

}  // namespace quelix
