#include "files/save_document.h"

#include "program/document_type.h"
#include "program/program_state.h"
#include "files/document_writer.h"
#include "core/file_names.h"
#include "files/save_codes.h"
#include "files/save_dialog.h"
#include "display/bitmap_document.h"
#include "program/document_bitmap.h"
#include "image/dib_depth.h"
#include "image/jpeg_codec.h"
#include "image/png_codec.h"
#include "display/display_metafile.h"

namespace quelix {
namespace {

constexpr std::string_view kSaveTitle = " - Save Display";
constexpr std::string_view kNoMetafileMessage = "No active metafile to save";

int save_filter_for(uint16_t capture_type) {
    switch (capture_type) {
        case kCapturePlot: return kFilterSavePlot;
        case kCapturePrinterGraphics: return kFilterSavePrinterGraphics;
        case kCaptureTabular: return kFilterSaveTabular;
        case kCaptureS2p: return kFilterSaveS2p;
        case kCaptureServiceLog: return kFilterSaveServiceLog;
        default: return kFilterSaveGraphics;
    }
}

}  // namespace

std::optional<std::vector<uint8_t>> convert_for_save(ProgramState& state, uint16_t code) {
    if (code != kSaveBmp && code != kSavePng && code != kSaveJpg) return std::nullopt;
    std::optional<std::vector<uint8_t>> image = document_to_bitmap(state, true);
    if (!image) {
        report_failure(state.host, "Error converting display");
        return std::nullopt;
    }
    const PngContent content = shown_document_type(state) == kCapturePlot ? PngContent::plot : PngContent::picture;
    if (code == kSavePng && bmp_to_png(*image, content) != 0) {
        report_failure(state.host, "Error creating the PNG file");
        return std::nullopt;
    }
    if (code == kSaveJpg && (expand_to_8bit(*image) != 0 || bmp_to_jpeg(*image, state.settings.jpeg_quality) != 0)) {
        report_failure(state.host, "Error creating the JPG file");
        return std::nullopt;
    }
    return image;
}

bool save_draws_document(const ProgramState& state, uint16_t code) {
    return shown_document_type(state) != kCaptureBitmap || plays_display_metafile(code);
}

int save_document_to(ProgramState& state, const std::filesystem::path& path) {
    return convert_and_write(state, path, save_code_for(path.string()));
}

int convert_and_write(ProgramState& state, const std::filesystem::path& path, uint16_t code) {
    // A metafile or vector format with no metafile to write, or text from a
    // picture, is refused before the file is touched.
    if (plays_display_metafile(code) && !has_display_metafile(state.display)) {
        report_failure(state.host, kNoMetafileMessage);
        return 0;
    }
    if ((code == kSaveTxt || code == kSaveTab) && !is_text_document(shown_document_type(state))) {
        report_failure(state.host, "No Tabular Data file to convert");
        return 0;
    }
    // A bitmap saved as BMP goes out as its own bytes, uncopied.
    const bool own_bytes = code == kSaveBmp && shown_document_type(state) == kCaptureBitmap;
    std::optional<std::vector<uint8_t>> converted;
    if (!own_bytes && (code == kSaveBmp || code == kSavePng || code == kSaveJpg)) {
        converted = convert_for_save(state, code);
        if (!converted) return 0;
    }
    state.file_dialogs.file_name = bounded_file_name(file_title_of(path.string()));
    const std::span<const uint8_t> data = converted ? std::span<const uint8_t>(*converted) : state.document.bytes();
    return write_document_file(state, path, code, data);
}

void save_document(ProgramState& state) {
    if (state.document.length() < 1) return;
    const std::optional<std::string> path =
        run_save_dialog(state, kSaveTitle, save_filter_for(shown_document_type(state)));
    if (path) save_document_to(state, *path);
}

}  // namespace quelix
