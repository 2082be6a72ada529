/*
 * Builds a capture's metadata texts from its origin: a title from the capture type and the
 * analyser's identity, the local creation time in two formats, and the product name and version.
 * png_texts lists them as keyword and text in a fixed order, and metadata_description joins that
 * same list into lines, so both hold the same fields.
 */
#include "files/capture_metadata.h"

#include "build_config.h"
#include "core/settings.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace quelix {

namespace {

constexpr const char* kSourceKeyword = "Source";
constexpr const char* kCreationTimeKeyword = "Creation Time";
constexpr const char* kSoftwareKeyword = "Software";

// Capture types without a name of their own are titled "Capture".
const char* type_title(uint16_t capture_type) {
    switch (capture_type) {
    case kCaptureBitmap: return "Screen bitmap";
    case kCapturePlot: return "Plot";
    case kCapturePrinterGraphics: return "Printer page";
    case kCaptureTabular: return "Tabular data";
    case kCaptureS2p: return "S2P data";
    case kCaptureServiceLog: return "Service log";
    default: return "Capture";
    }
}

// The known fields, in order, each after a comma and a blank.
std::string source_text(const IdentityText& analyser) {
    std::string text;
    for (const std::string* field : {&analyser.model, &analyser.serial, &analyser.firmware}) {
        // Empty fields are skipped, so model "5862A", no serial and firmware "V2.13" give "5862A,
        // V2.13".
        if (field->empty()) continue;
        if (!text.empty()) text += ", ";
        text += *field;
    }
    return text;
}

// "2025-01-02T22:10:03+01:00" and "D:20250102221003+01'00'".
void time_texts(std::chrono::system_clock::time_point time, CaptureMetadata& metadata) {
    const std::time_t t = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    // The POSIX localtime_r fills tm_gmtoff with the offset east of UTC in seconds.
    localtime_r(&t, &local);
    const long offset_minutes = local.tm_gmtoff / 60;
    const char sign = offset_minutes < 0 ? '-' : '+';
    // The sign is taken apart from the magnitude, so an offset of -330 minutes prints as "-05:30".
    const long hours = std::labs(offset_minutes) / 60, minutes = std::labs(offset_minutes) % 60;
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &local);
    char text[64];
    std::snprintf(text, sizeof text, "%s%c%02ld:%02ld", when, sign, hours, minutes);
    metadata.creation_time = text;
    // The same local time, reformatted without separators for the PDF date.
    std::strftime(when, sizeof when, "%Y%m%d%H%M%S", &local);
    std::snprintf(text, sizeof text, "D:%s%c%02ld'%02ld'", when, sign, hours, minutes);
    metadata.pdf_date = text;
}

}  // namespace

CaptureMetadata capture_metadata(const CaptureOrigin& origin) {
    CaptureMetadata metadata;
    metadata.source = source_text(origin.analyser);
    metadata.title = std::string(type_title(origin.capture_type)) +
                     (metadata.source.empty() ? " capture" : " from " + metadata.source);
    time_texts(origin.time, metadata);
    // Adjacent string literals, joined at compile time into name, blank and version.
    metadata.software = QUELIX_PRODUCT_NAME " " QUELIX_PRODUCT_VERSION;
    return metadata;
}

std::vector<PngText> png_texts(const CaptureMetadata& metadata) {
    std::vector<PngText> texts;
    // Source is left out when empty; creation time and software are always listed.
    if (!metadata.source.empty()) texts.push_back({kSourceKeyword, metadata.source});
    texts.push_back({kCreationTimeKeyword, metadata.creation_time});
    texts.push_back({kSoftwareKeyword, metadata.software});
    return texts;
}

std::string metadata_description(const CaptureMetadata& metadata) {
    std::string text;
    // Built from png_texts, so the lines keep its order and its omission of an empty source.
    for (const PngText& line : png_texts(metadata)) {
        if (!text.empty()) text += "\n";
        text += line.keyword + ": " + line.text;
    }
    return text;
}

}  // namespace quelix
