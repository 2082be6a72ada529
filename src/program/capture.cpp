#include "program/capture.h"

#include "capture/capture_commands.h"
#include "capture/display_colours.h"
#include "program/display_document.h"
#include "capture/identify_analyser.h"
#include "capture/pgr_header.h"
#include "capture/reply_fields.h"
#include "capture/s2p_capture.h"
#include "capture/trace_merge.h"
#include "program/program_state.h"
#include "image/dib.h"
#include "image/dib_depth.h"
#include "link/command_io.h"
#include "link/link_control.h"
#include "link/link_messages.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quelix {

namespace {

constexpr int32_t kFailure = -1;
constexpr uint16_t kFamilyKeeping8Bit = 3;
constexpr std::size_t kHeaderSwitchReplySize = 256;

// Family 3 answers "HDX?" with 0 while its tabular headers are off; the
// data then goes out with them switched on for this one transfer.
int32_t tabular_command(LinkContext& ctx, const char*& command) {
    const uint16_t address = ctx.settings.gpib_address;
    if (send_command(ctx, address, kTabularHeaderQuery) != 0) return kFailure;
    std::array<char, kHeaderSwitchReplySize> reply{};
    const int32_t count = read_reply_line(ctx, address, reply);
    if (count < 0) return kFailure;
    if (count == 0 || reply_integer(std::string_view(reply.data(), static_cast<std::size_t>(count))) == 0) {
        command = kTabularWithHeaders;
    }
    return 0;
}

// The queries before the data and the data transfer itself; the reply
// lands in `block`, a page's header text in `header`. Returns its length or -1.
int32_t fetch_document(ProgramState& state, LinkContext& ctx, std::vector<uint8_t>& block, std::string& header) {
    const Settings& settings = state.settings;
    if (settings.colour_scheme != kSchemeBlackOnWhite &&
        query_display_colours(ctx, state.identity, state.plot) != 0) {
        return kFailure;
    }
    if (settings.capture_type == kCapturePrinterGraphics &&
        query_pgr_header(ctx, state.identity, header) != 0) {
        return kFailure;
    }
    const DataCommand* row = find_data_command(settings.capture_type, settings.colour_scheme, state.identity);
    if (row == nullptr) {
        report_failure(state.host, kTextNotCapturable);
        return kFailure;
    }
    if (row->transfer == DataTransfer::kS2pSequence) return capture_s2p(ctx, block);
    const char* command = row->command;
    if (row->transfer == DataTransfer::kTabularHeaderCheck && tabular_command(ctx, command) != 0) return kFailure;
    if (send_command(ctx, settings.gpib_address, command) != 0) return kFailure;
    return ibnyinput(ctx, settings.gpib_address, block);
}

// A bitmap must parse and be as long as it says; bytes beyond its declared
// size are dropped. Screens from families other than 3 that use at most 16
// colours shrink to 4 bits.
int32_t check_bitmap(LinkContext& ctx, uint16_t model_family, std::vector<uint8_t>& image, int32_t length) {
    image.resize(static_cast<std::size_t>(length));
    DibInfo info = parse_dib(image);
    if (info.invalid == 0 && info.file_size <= image.size()) {
        image.resize(info.file_size);
        // The cut image is the document: it must still hold what it describes.
        info = parse_dib(image);
    } else {
        info.invalid = 1;
    }
    if (info.invalid != 0) {
        report_link_failure(ctx, kTextBitmapCorrupt);
        return kFailure;
    }
    if (info.bit_count == 8 && model_family != kFamilyKeeping8Bit) reduce_to_4bit(image, info);
    return static_cast<int32_t>(image.size());
}

}  // namespace

int32_t capture(ProgramState& state, DrawLoaded draw) {
    Settings& settings = state.settings;
    LinkContext ctx{state.link, settings, state.host};
    const auto started = std::chrono::system_clock::now();
    adjust_colour_scheme(settings);

    // Several plotter traces in one plot: the new trace joins a copy of the
    // plot shown, which stays shown until the merged plot replaces it.
    std::optional<std::vector<uint8_t>> set_aside;
    if (settings.capture_type == kCapturePlot && settings.multiple_hpgl_traces != 0 &&
        state.document_type == kCapturePlot && state.document.present()) {
        const std::span<const uint8_t> shown = state.document.bytes();
        set_aside.emplace(shown.begin(), shown.end());
    }

    // Whatever fails from here on, the shown document stays: it is replaced
    // only by a new one that arrived whole.
    if (open_capture_link(ctx) != 0) return kFailure;
    state.host.set_wait_cursor();
    std::vector<uint8_t> block;
    std::string header;
    int32_t result =
        identify_analyser(ctx, state.identity) == 0 ? fetch_document(state, ctx, block, header) : kFailure;
    state.host.restore_cursor();
    if (result >= 0 && set_aside) {
        std::optional<std::vector<uint8_t>> merged = merge_hpgl_trace(
            *set_aside, std::span(block.data(), static_cast<std::size_t>(result)), state.trace_pen_counter);
        result = merged ? static_cast<int32_t>(merged->size()) : kFailure;
        if (merged) block = std::move(*merged);
        else report_failure(state.host, kTextOutOfMemory);
    }
    if (result >= 0 && (settings.capture_type == kCaptureBitmap || settings.capture_type == kCapturePrinterGraphics)) {
        result = check_bitmap(ctx, state.identity.model_family, block, result);
    }
    close_link(ctx);
    if (result < 0) return kFailure;

    block.resize(static_cast<std::size_t>(result));
    state.pgr_header_text = std::move(header);
    state.capture_origin = CaptureOrigin{identity_text(state.identity), started, settings.capture_type};
    replace_document(state, std::move(block), draw);
    return result;
}

}  // namespace quelix
