// A PDF's document information replaced after the file was made: the PDF
// writer fixes its own Producer and creation date, so the new information
// dictionary is appended as an incremental update (ISO 32000-1, 7.5.6),
// which every reader takes in place of the old one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quelix {

struct PdfInfo {
    std::string title;
    std::string creator;
    std::string producer;
    std::string creation_date;  // a PDF date, "D:..."
};

// False, with the bytes unchanged, when the file's end is not a trailer and
// cross-reference offset as the PDF writer makes them.
bool update_pdf_info(std::vector<uint8_t>& pdf, const PdfInfo& info);

}  // namespace quelix
