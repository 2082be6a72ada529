/*
 * Runs the Download command in order: the save code comes from the file name, the capture type is
 * chosen to suit it, a fresh capture is made and adopted as the shown document, and that document
 * is converted and written. download_document adds the save dialog in front; download_document_to
 * chains the two halves, download_capture and download_write, which callers may also use apart.
 */
#include "files/download_document.h"

#include "program/capture.h"
#include "program/display_document.h"
#include "program/document_kinds.h"
#include "program/document_type.h"
#include "program/program_state.h"
#include "files/save_codes.h"
#include "files/save_dialog.h"
#include "files/save_document.h"

namespace quelix {
namespace {

constexpr std::string_view kDownloadTitle = " - Capture, Save and Display";

}  // namespace

uint16_t download_capture_type(uint16_t code, uint16_t capture_type) {
    const DocumentKind* kind = document_kind(capture_type);
    // An unknown capture type has no kind, so it keeps nothing: picture codes then capture a
    // bitmap and text codes tabular data.
    const auto keeps = [kind](DownloadKeeps files) { return kind != nullptr && kind->download == files; };
    switch (code) {
        case kSaveBmp:
        case kSaveWmf:
        case kSaveEmf:
        case kSavePng:
        case kSaveJpg:
        case kSaveSvg:
        case kSavePdf:
            // A plot or a page is captured as such and rendered.
            return keeps(DownloadKeeps::picture_files) ? capture_type : uint16_t{kCaptureBitmap};
        case kSaveHgl:
        case kSavePgr:
        case kSaveDat:
        case kSaveS2p:
        case kSaveLog:
            // For these formats the save code itself is returned as the capture type.
            return code;
        case kSaveTxt:
        case kSaveTab:
            return keeps(DownloadKeeps::text_files) ? capture_type : uint16_t{kCaptureTabular};
        default:
            // Other codes keep the capture type chosen before.
            return capture_type;
    }
}

int32_t download_capture(ProgramState& state, uint16_t code, DrawLoaded draw) {
    // Stored in the settings, so the changed capture type outlasts this download.
    state.settings.capture_type = download_capture_type(code, state.settings.capture_type);
    const int32_t length = capture(state, draw);
    // The fresh capture is shown now; it is written as what it was captured as.
    if (length >= 1) adopt_new_document(state);
    return length;
}

int download_write(ProgramState& state, const std::filesystem::path& path, uint16_t code, DrawLoaded draw) {
    // When the caller put off drawing and this save is made from the drawing, the document is
    // drawn first.
    if (draw == DrawLoaded::by_caller && save_draws_document(state, code)) display_document(state);
    return convert_and_write(state, path, code);
}

int32_t download_document_to(ProgramState& state, const std::filesystem::path& path, bool* written,
                             DrawLoaded draw) {
    const uint16_t code = download_code_for(path.string());
    // Cleared first, so that a failed capture leaves it false.
    if (written) *written = false;
    const int32_t length = download_capture(state, code, draw);
    // A failed capture writes nothing and hands back its result.
    if (length < 1) return length;
    const int ok = download_write(state, path, code, draw);
    if (written) *written = ok != 0;
    return length;
}

int32_t download_document(ProgramState& state, bool* cancelled, std::string* written_to) {
    const std::optional<std::string> path = run_save_dialog(state, kDownloadTitle, kFilterDownload);
    if (cancelled) *cancelled = !path;
    // Cancelling keeps the current document and reports its length.
    if (!path) return state.document.length();
    bool written = false;
    const int32_t length = download_document_to(state, *path, &written);
    // The name is passed back only after a successful write.
    if (written && written_to) *written_to = *path;
    return length;
}

}  // namespace quelix
