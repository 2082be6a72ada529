/*
 * Builds the export text from the text view's lines and sends it to a file or the clipboard.
 * build_export walks the completed lines in order and strips their escapes. For the Excel format
 * it also converts each non-empty line through one ExportState that lasts the whole export, so
 * conversion can carry state from line to line. export_text turns a failed build into an "Out of
 * memory" message and -1, refuses to write an empty file, and otherwise returns the text length.
 */
#include "textview/text_export.h"

#include "core/checked_write.h"
#include "textview/text_context.h"
#include "textview/line_conversion.h"

#include <limits>
#include <new>
#include <optional>
#include <string>

namespace quelix {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The exported text, or nothing when there is no memory for it.
std::optional<std::string> build_export(const TextView& view, uint16_t format, uint16_t capture_type,
                                        uint16_t model_family) {
    try {
        std::string text;
        // Room for every line at the longest length plus CR LF: 10 lines of at most 80 characters
        // reserve 82 * 12 = 984 bytes. Longer converted lines still fit, because append grows the
        // string.
        text.reserve((static_cast<std::size_t>(view.longest_line()) + 2) *
                     (static_cast<std::size_t>(view.line_count()) + 2));
        // Started once, before the first line, so every line is converted with the state the
        // earlier lines left.
        ExportState state = start_export_state(capture_type);
        std::string stripped;
        std::string converted;
        for (int i = 0; i < view.line_count(); ++i) {
            strip_escapes(view.line(i).view(), stripped);
            const std::string* line = &stripped;
            if (!stripped.empty() && format == kCopyExcel) {
                convert_line(stripped, converted, capture_type, model_family, state);
                line = &converted;
            }
            // Lines that come out empty after stripping or conversion leave no blank row in the
            // export.
            if (line->empty()) continue;
            text.append(*line);
            text.append(kLineEnd);
        }
        // Lengths are reported as signed 32-bit counts.
        if (text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
        return text;
    } catch (const std::bad_alloc&) {
        // Raised by the reserve or by any append.
        return std::nullopt;
    }
}

}  // namespace

int32_t export_text(const TextContext& ctx, const std::filesystem::path* file, uint16_t format,
                    uint16_t capture_type) {
    const std::optional<std::string> text =
        build_export(ctx.text_view, format, capture_type, ctx.model_family);
    if (!text) {
        report_failure(ctx.host, "Out of memory");
        return -1;
    }
    // The cast keeps the value, since build_export refused any text longer than the int32_t
    // maximum.
    const auto length = static_cast<int32_t>(text->size());
    // An empty text would replace a file with nothing; the clipboard takes it.
    if (file != nullptr && text->empty()) {
        report_failure(ctx.host, kTextNothingToExport);
        return -1;
    }
    if (file != nullptr) {
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text->data()), text->size());
        // The length is returned only when write_checked reports 1; any other result gives -1.
        return write_checked(ctx.host, *file, bytes) == 1 ? length : -1;
    }
    // A clipboard failure shows a message, but the length is still returned.
    if (!ctx.host.set_clipboard_text(*text)) report_failure(ctx.host, "Can't open clipboard");
    return length;
}

uint16_t text_copy_initial_choice(uint16_t text_copy_format) {
    // Any stored value other than kCopyText, unknown ones included, opens on the Excel choice.
    return text_copy_format == kCopyText ? kCopyText : kCopyExcel;
}

}  // namespace quelix
