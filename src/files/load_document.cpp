#include "files/load_document.h"

#include "program/display_document.h"
#include "program/document_kinds.h"
#include "capture/trace_merge.h"
#include "core/checked_write.h"
#include "program/program_state.h"
#include "core/whole_file.h"
#include "core/file_names.h"
#include "files/save_codes.h"
#include "files/save_dialog.h"
#include "image/jpeg_codec.h"
#include "image/png_codec.h"
#include "display/display_metafile.h"

#include <cctype>
#include <new>
#include <optional>
#include <vector>

namespace quelix {
namespace {

constexpr std::string_view kLoadTitle = " - Display File";
constexpr std::string_view kLoadOutOfMemory = "Out of memory in loadfromdisk";
// "File %s Not Found" was formatted into 256 characters; longer names are cut.
constexpr std::size_t kNotFoundMessageMax = 255;
constexpr std::string_view kNotRegularFile = " is not a regular file";

struct FileChoice {
    std::string path;
    bool from_command_line = false;
};

std::optional<FileChoice> run_open_dialog(ProgramState& state) {
    const FileDialogRequest request = document_dialog_request(state, FileDialogKind::open, kLoadTitle, kFilterLoad,
                                                              state.file_dialogs.load_filter_index);
    const std::optional<FileDialogAnswer> answer = state.host.choose_file(request);
    if (!answer) return std::nullopt;
    state.file_dialogs.load_filter_index = answer->filter_index;
    return FileChoice{answer->path, false};
}

// "File %s Not Found", or `after` in place of " Not Found".
void report_file_problem(Host& host, std::string_view name, std::string_view after = " Not Found") {
    constexpr std::string_view kBefore = "File ";
    const std::size_t room = kNotFoundMessageMax - kBefore.size() - after.size();
    std::string message(kBefore);
    message.append(name.substr(0, room));
    message.append(after);
    report_failure(host, message);
}

// PNG and JPEG files, told apart by their extension alone, are decoded into
// bitmaps.
struct PictureDecoder {
    uint16_t load_type;
    int (*decode)(std::vector<uint8_t>& bytes);
    std::string_view corrupt_message;
};

constexpr PictureDecoder kPictureDecoders[] = {
    {kLoadPng, png_to_bmp, "Corrupt PNG File"},
    {kLoadJpg, jpeg_to_bmp, "Corrupt JPG File"},
};

// Decodes a picture file, or checks and prepares the bytes as the document
// kind of the capture type asks; false after the message of a refused file.
bool convert_loaded(ProgramState& state, std::string_view name, std::vector<uint8_t>& bytes) {
    uint16_t& type = state.settings.capture_type;
    for (const PictureDecoder& decoder : kPictureDecoders) {
        if (decoder.load_type != type) continue;
        if (decoder.decode(bytes) != 0) {
            report_failure(state.host, decoder.corrupt_message);
            return false;
        }
        type = kCaptureBitmap;
        return true;
    }
    const DocumentKind* kind = document_kind(type);
    return kind == nullptr || kind->load == nullptr || kind->load(state, name, bytes);
}

// The checks and conversions, then the new document replaces the one shown
// and is drawn for showing. An empty or refused file leaves the shown
// document as it was. Running out of memory on the way is reported like a
// file too large to load; once the replacing has begun it leaves no document.
int32_t convert_and_show(ProgramState& state, std::string_view name, std::vector<uint8_t> bytes,
                         std::span<const uint8_t> plot_aside, DrawLoaded draw) {
    bool replacing = false;
    try {
        if (const std::optional<uint16_t> type = load_type_for(name)) state.settings.capture_type = *type;
        if (bytes.empty()) return 0;
        if (!convert_loaded(state, name, bytes)) return -1;
        if (state.settings.capture_type == kCapturePlot && !plot_aside.empty()) {
            std::optional<std::vector<uint8_t>> merged =
                merge_hpgl_trace(plot_aside, bytes, state.trace_pen_counter);
            if (!merged) return -1;  // no memory for the merged plot: no message
            bytes = std::move(*merged);
        }
        replacing = true;
        // A loaded document, merged plots among them, tells nothing of a capture.
        state.capture_origin.reset();
        replace_document(state, std::move(bytes), draw);
        return state.document.length();
    } catch (const std::bad_alloc&) {
        if (replacing) {
            state.document.release();
            state.text_view.clear();
            delete_display_metafile(state.display);
            state.document_type = 0;
            state.document_present = 0;
        }
        report_failure(state.host, kLoadOutOfMemory);
        return -1;
    }
}

// With multiple traces on, a plot shown waits for a plot file to join it.
std::vector<uint8_t> take_plot_aside(const ProgramState& state) {
    if (state.settings.multiple_hpgl_traces == 0 || state.document_type != kCapturePlot ||
        !state.document.present())
        return {};
    const std::span<const uint8_t> shown = state.document.bytes();
    return {shown.begin(), shown.end()};
}

int32_t load_chosen(ProgramState& state, std::optional<FileChoice> choice, DrawLoaded draw) {
    if (!choice) return -1;
    const std::vector<uint8_t> plot_aside = take_plot_aside(state);

    remember_directory(state, choice->path);
    if (!choice->from_command_line) state.file_dialogs.file_name = bounded_file_name(file_title_of(choice->path));
    std::vector<uint8_t> bytes;
    state.host.set_wait_cursor();
    const ReadResult read = read_whole_file(choice->path, kMaxLoadBytes, bytes);
    state.host.restore_cursor();
    switch (read) {
        case ReadResult::ok: break;
        case ReadResult::cannot_open:
            if (choice->from_command_line) report_file_problem(state.host, choice->path);
            return -1;
        // A directory, FIFO or device is there, but holds no document.
        case ReadResult::not_regular: report_file_problem(state.host, choice->path, kNotRegularFile); return -1;
        case ReadResult::name_too_long: report_failure(state.host, kNameTooLongMessage); return -1;
        case ReadResult::no_size: return -1;
        case ReadResult::too_large:
        case ReadResult::out_of_memory: report_failure(state.host, kLoadOutOfMemory); return -1;
        case ReadResult::read_error: report_failure(state.host, "Error Reading Disk File"); return -1;
    }

    return take_loaded_file(state, choice->path, std::move(bytes), plot_aside, draw);
}

}  // namespace

int32_t take_loaded_file(ProgramState& state, std::string_view name, std::vector<uint8_t> bytes,
                         std::span<const uint8_t> plot_aside, DrawLoaded draw) {
    // A load that gives no document leaves the capture type as it found it,
    // so the next capture asks for what Setup chose.
    const uint16_t type_before = state.settings.capture_type;
    const int32_t length = convert_and_show(state, name, std::move(bytes), plot_aside, draw);
    if (length < 1) state.settings.capture_type = type_before;
    return length;
}

int32_t load_document(ProgramState& state, std::string& command_line_name, std::string* loaded_from) {
    std::optional<FileChoice> choice;
    if (!command_line_name.empty()) {
        choice = FileChoice{unquote_command_line_name(command_line_name), true};
        state.file_dialogs.file_name = bounded_file_name(choice->path);
        command_line_name.clear();
    } else {
        choice = run_open_dialog(state);
    }
    const std::string path = choice ? choice->path : std::string();
    const int32_t length = load_chosen(state, std::move(choice), DrawLoaded::now);
    if (length > 0 && loaded_from) *loaded_from = path;
    return length;
}

int32_t load_document_from(ProgramState& state, const std::filesystem::path& path, DrawLoaded draw) {
    FileChoice choice{path.string(), true};
    state.file_dialogs.file_name = bounded_file_name(choice.path);
    return load_chosen(state, std::move(choice), draw);
}

}  // namespace quelix
