#include "program/document_kinds.h"

#include "display/bitmap_document.h"
#include "display/display_metafile.h"
#include "display/display_view.h"
#include "display/logo.h"
#include "display/metafile_load.h"
#include "display/pgr_page.h"
#include "gfx/emf_player.h"
#include "gfx/wmf_reader.h"
#include "image/bmp_reader.h"
#include "image/dib.h"
#include "image/pgr_file.h"
#include "core/file_names.h"
#include "files/save_codes.h"
#include "program/capture.h"
#include "program/filter_numbers.h"
#include "program/program_state.h"
#include "textview/report_formatter.h"

#include <cctype>
#include <optional>
#include <string>
#include <string_view>

namespace quelix {

namespace {

void show_bitmap(ProgramState& state, std::span<const uint8_t> data) {
    draw_bitmap_document(display_context(state), data);
}

void show_plot(ProgramState& state, std::span<const uint8_t> data) {
    render_plot(display_context(state), std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                logo_painter(state.host, state.settings));
}

void show_pgr_page(ProgramState& state, std::span<const uint8_t> data) {
    draw_pgr_page(display_context(state), state.text_view, state.pgr_header_text, data,
                  logo_painter(state.host, state.settings));
}

void show_metafile(ProgramState& state, std::span<const uint8_t> data) {
    show_metafile_document(state.display, data, state.settings.capture_type);
}

void show_text(ProgramState& state, std::span<const uint8_t> data) {
    format_text_document(text_context(state), data);
}

// An extension that names no kind Quelix loads is tried as a bitmap; when
// the file is none, the message names it and its kind.
std::string refused_bitmap_message(uint16_t type, std::string_view name) {
    std::string kind = extension_of(name).value_or(std::string());
    if (type != kCaptureBitmap || kind.empty() || save_code_for(name) == kSaveBmp) return kTextBitmapCorrupt;
    for (char& c : kind) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return file_title_of(name) + ": " + kind + " files are not supported";
}

bool load_bitmap(ProgramState& state, std::string_view name, std::vector<uint8_t>& bytes) {
    std::optional<std::vector<uint8_t>> image = prepare_loaded_bitmap(std::move(bytes));
    if (!image) {
        report_failure(state.host, refused_bitmap_message(state.settings.capture_type, name));
        return false;
    }
    bytes = std::move(*image);
    return true;
}

constexpr std::string_view kEmfPlusOnlyNotice =
    "The picture is drawn in EMF+ records only, which are not shown: it stays blank";

bool load_pgr_page(ProgramState& state, std::string_view name, std::vector<uint8_t>& bytes) {
    // The trailer is read before the bitmap takes the file's storage.
    std::string header = split_pgr_header(bytes, parse_dib(bytes).file_size);
    if (!load_bitmap(state, name, bytes)) return false;
    state.pgr_header_text = std::move(header);
    return true;
}

// A metafile with the right key whose records make no picture is damaged:
// said when it is loaded, not when the picture it lacks is saved. The file
// is tried on a view of its own, so a refused one leaves the shown document
// as it was.
bool metafile_plays(ProgramState& state, std::span<const uint8_t> bytes, std::string_view damaged) {
    DisplayView trial;
    show_metafile_document(trial, bytes, state.settings.capture_type);
    if (has_display_metafile(trial)) return true;
    report_failure(state.host, damaged);
    return false;
}

// With or without the placeable header; the window or the drawing gives a
// file without it its size when it is shown.
bool load_wmf(ProgramState& state, std::string_view /*name*/, std::vector<uint8_t>& bytes) {
    DisplayView trial;
    if (is_placeable_wmf(trial, bytes) != 0 || starts_with_wmf_header(bytes))
        return metafile_plays(state, bytes, "Windows Meta File is Corrupt");
    report_failure(state.host, "Not a Placeable Meta File");
    return false;
}

bool load_emf(ProgramState& state, std::string_view /*name*/, std::vector<uint8_t>& bytes) {
    if (is_emf(bytes) != 0) {
        if (!metafile_plays(state, bytes, "Enhanced Meta File is Corrupt")) return false;
        if (emf_plus_undrawn(bytes)) state.host.show_notice(kEmfPlusOnlyNotice);
        return true;
    }
    report_failure(state.host, "Not an Enhanced Meta File");
    return false;
}

using enum Content;
using enum DownloadKeeps;

constexpr DocumentKind kDocumentKinds[] = {
    // type                   display        save filter                 download       content  load
    {kCaptureBitmap,          show_bitmap,   kFilterSaveGraphics,        picture_files, bitmap,  load_bitmap},
    {kCapturePlot,            show_plot,     kFilterSavePlot,            picture_files, drawing, nullptr},
    {kCapturePrinterGraphics, show_pgr_page, kFilterSavePrinterGraphics, picture_files, drawing, load_pgr_page},
    {kDocumentWmf,            show_metafile, kFilterSaveGraphics,        neither,       drawing, load_wmf},
    {kDocumentEmf,            show_metafile, kFilterSaveGraphics,        neither,       drawing, load_emf},
    {kCaptureTabular,         show_text,     kFilterSaveTabular,         text_files,    text,    nullptr},
    {kCaptureS2p,             show_text,     kFilterSaveS2p,             text_files,    text,    nullptr},
    {kCaptureServiceLog,      show_text,     kFilterSaveServiceLog,      text_files,    text,    nullptr},
};

}  // namespace

const DocumentKind* document_kind(uint16_t type) {
    for (const DocumentKind& kind : kDocumentKinds) {
        if (kind.type == type) return &kind;
    }
    return nullptr;
}

}  // namespace quelix
