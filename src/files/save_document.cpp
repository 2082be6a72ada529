/*
 * Saves the shown document to a file whose extension picks the output format. save_document runs
 * the save dialog with the filter list of the document's kind, and save_document_to turns the path
 * into a save code. convert_and_write then refuses impossible combinations and converts to BMP,
 * PNG or JPEG through convert_for_save when needed. Last, it records the file name and passes the
 * bytes to write_document_file. Failures are reported through the host before returning.
 */
#include "files/save_document.h"

#include "program/document_kinds.h"
#include "program/document_type.h"
#include "program/program_state.h"
#include "files/capture_metadata.h"
#include "files/document_writer.h"
#include "core/checked_write.h"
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

// What the shown document is made of; nothing without a document.
std::optional<Content> shown_content(const ProgramState& state) {
    const DocumentKind* kind = document_kind(shown_document_type(state));
    return kind != nullptr ? std::optional<Content>(kind->content) : std::nullopt;
}

int save_filter_for(uint16_t type) {
    const DocumentKind* kind = document_kind(type);
    // A type with no document kind gets the graphics save filter.
    return kind != nullptr ? kind->save_filter : int{kFilterSaveGraphics};
}

}  // namespace

std::optional<std::vector<uint8_t>> convert_for_save(ProgramState& state, uint16_t code) {
    // Any other code returns nothing without a message; convert_and_write calls this only for the
    // three bitmap formats.
    if (code != kSaveBmp && code != kSavePng && code != kSaveJpg) return std::nullopt;
    const Host& host = state.host;
    const auto stop = [&host] { return host.stop_requested(); };
    // An encoding the user stopped is no failed one.
    const auto fail = [&](std::string_view message) -> std::optional<std::vector<uint8_t>> {
        // The stop is checked again at report time, so a stop that arrives during rendering or
        // encoding still shows the terminated message.
        report_failure(state.host, stop() ? kTerminatedMessage : message);
        return std::nullopt;
    };
    if (stop()) return fail(kTerminatedMessage);
    if (code == kSavePng) {
        // A bitmap document is coded straight from its own bytes; a drawing
        // is rendered first.
        std::optional<std::vector<uint8_t>> rendered;
        std::span<const uint8_t> bitmap = state.document.bytes();
        if (shown_content(state) != Content::bitmap) {
            rendered = document_to_bitmap(state, true);
            if (!rendered) return fail("Error converting display");
            bitmap = *rendered;
        }
        // A captured document says in its PNG where and when it came from.
        const std::vector<PngText> texts =
            state.capture_origin ? png_texts(capture_metadata(*state.capture_origin)) : std::vector<PngText>{};
        // Plot documents are marked as plots to the PNG encoder; every other type is coded as a
        // picture.
        const PngContent content = shown_document_type(state) == kCapturePlot ? PngContent::plot : PngContent::picture;
        std::vector<uint8_t> png;
        if (bmp_to_png(bitmap, png, {content, texts, stop}) != 0) return fail("Error creating the PNG file");
        return png;
    }
    // BMP and JPEG both start from a rendered bitmap. For JPEG, that bitmap is expanded to 8 bits
    // and then encoded in the same vector, which is what gets returned.
    std::optional<std::vector<uint8_t>> image = document_to_bitmap(state, true);
    if (!image) return fail("Error converting display");
    if (code == kSaveJpg &&
        (expand_to_8bit(*image) != 0 || bmp_to_jpeg(*image, state.settings.jpeg_quality, stop) != 0)) {
        return fail("Error creating the JPG file");
    }
    return image;
}

bool save_draws_document(const ProgramState& state, uint16_t code) {
    // A bitmap document is drawn only for formats that play the display metafile; any other
    // content is drawn for every format.
    return shown_content(state) != Content::bitmap || plays_display_metafile(code);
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
    if ((code == kSaveTxt || code == kSaveTab) && shown_content(state) != Content::text) {
        report_failure(state.host, "No Tabular Data file to convert");
        return 0;
    }
    // A bitmap saved as BMP goes out as its own bytes, uncopied.
    const bool own_bytes = code == kSaveBmp && shown_content(state) == Content::bitmap;
    std::optional<std::vector<uint8_t>> converted;
    // A bitmap document going to BMP skips conversion, but any other content going to BMP is
    // rendered first.
    if (!own_bytes && (code == kSaveBmp || code == kSavePng || code == kSaveJpg)) {
        converted = convert_for_save(state, code);
        if (!converted) return 0;
    }
    // The name buffer changes only after the refusals and the conversion have passed, so a refused
    // save leaves the dialog's default name alone.
    state.file_dialogs.file_name = bounded_file_name(file_title_of(path.string()));
    const std::span<const uint8_t> data = converted ? std::span<const uint8_t>(*converted) : state.document.bytes();
    return write_document_file(state, path, code, data);
}

std::optional<std::string> save_document(ProgramState& state) {
    // A document of no length opens no dialog.
    if (state.document.length() < 1) return std::nullopt;
    const std::optional<std::string> path =
        run_save_dialog(state, kSaveTitle, save_filter_for(shown_document_type(state)));
    // A cancelled dialog and a failed write both give nothing. The returned path includes any
    // extension the dialog added.
    if (!path || save_document_to(state, *path) == 0) return std::nullopt;
    return path;
}

}  // namespace quelix
