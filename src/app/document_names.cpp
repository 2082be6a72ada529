/*
 * Builds the names shown for a document, and the window title, from the capture type and the
 * analyser's model name. Each capture text is "Captured " plus the kind name, and the model name
 * is added only when it is not empty.
 */
#include "app/document_names.h"

#include "app/version_strings.h"
#include "core/settings.h"

namespace quelix {

std::string capture_kind_name(uint16_t capture_type) {
    switch (capture_type) {
    case kCaptureBitmap: return "screen bitmap";
    case kCapturePlot: return "plot";
    case kCapturePrinterGraphics: return "printer page";
    case kCaptureTabular: return "tabular data";
    case kCaptureS2p: return "S2P data";
    case kCaptureServiceLog: return "service log";
    // Any capture type not listed here falls back to this generic word.
    default: return "document";
    }
}

std::string captured_document_name(uint16_t capture_type, std::string_view model) {
    std::string name = "Captured " + capture_kind_name(capture_type);
    if (!model.empty()) name += " (" + std::string(model) + ")";
    return name;
}

std::string captured_status(uint16_t capture_type, std::string_view model) {
    std::string text = "Captured " + capture_kind_name(capture_type);
    if (!model.empty()) text += " from " + std::string(model);
    return text;
}

QString window_title_for(std::string_view document_name) {
    if (document_name.empty()) return window_title();
    // The document name and the product name are joined by an em dash, U+2014.
    return QString::fromStdString(std::string(document_name)) + QStringLiteral(" \u2014 ") + product_name();
}

}  // namespace quelix
