// Where and when a captured document came from, as the texts the files that
// can carry it hold: PNG tEXt (Source, Creation Time, Software), an SVG's
// title and description, a PDF's document information.
#pragma once

#include "image/png_codec.h"
#include "program/capture_origin.h"

#include <string>
#include <vector>

namespace quelix {

struct CaptureMetadata {
    std::string title;          // "Plot from 5862A, 348320, V2.13"
    std::string source;         // the analyser: model, serial number, firmware
    std::string creation_time;  // RFC 3339, local time with its offset
    std::string pdf_date;       // the same as a PDF date: D:YYYYMMDDHHmmSS+HH'mm'
    std::string software;       // "Quelix 1.0.0"
};

CaptureMetadata capture_metadata(const CaptureOrigin& origin);

std::vector<PngText> png_texts(const CaptureMetadata& metadata);

// Source, Creation Time and Software, one per line.
std::string metadata_description(const CaptureMetadata& metadata);

}  // namespace quelix
