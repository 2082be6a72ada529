/*
 * Builds S2P text from the analyser's own queries in a fixed order. It reads and checks the status
 * line, sends the set-up command, and allocates five work buffers of points × 17 bytes. It then
 * reads the S11, S21, S12 and S22 traces and the frequency list, converts each trace in place to
 * magnitude and angle using the port delays, and formats the file text. Each failure returns -1
 * after a report, either from the link or through report_link_failure or report_failure.
 * WorkBuffers is a local, so its memory is freed on every return.
 */
#include "capture/s2p_capture.h"

#include "capture/reply_fields.h"
#include "capture/s2p_text.h"
#include "core/byte_order.h"
#include "core/host.h"
#include "link/command_io.h"
#include "link/link_messages.h"

#include <array>
#include <chrono>
#include <cmath>
#include <new>

namespace quelix {

namespace {

constexpr std::size_t kStatusReplySize = 512;
// These are the parameter numbers that each channel's SXX? reply gives.
constexpr int kS11 = 11, kS21 = 21, kS12 = 12, kS22 = 22;
constexpr std::size_t kChannelCount = 4;
// Fields 1 to 8 are the four channels' SXX?/RDT? pairs; the status query's BBZ?, ONP, CON? and
// DSP? follow as fields 9 to 12.
constexpr std::size_t kImpedanceField = 9, kPointsField = 10, kCorrectionField = 11, kDisplayModeField = 12;
constexpr int32_t kFailure = -1;

// The five blocks one S2P capture needs, freed when it ends either way.
struct WorkBuffers {
    std::vector<uint8_t> s11, s12, s21, s22, frequencies;
};

bool allocate(std::vector<uint8_t>& buffer, std::size_t size) {
    try {
        buffer.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool allocate_work_buffers(WorkBuffers& work, std::size_t size) {
    // Allocation stops at the first failure; buffers already filled are freed with `work`.
    for (std::vector<uint8_t>* buffer : {&work.s11, &work.s12, &work.s21, &work.s22, &work.frequencies}) {
        if (!allocate(*buffer, size)) return false;
    }
    return true;
}

std::tm local_time_now() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

int32_t out_of_memory(Host& host) {
    report_failure(host, kTextOutOfMemory);
    return kFailure;
}

}  // namespace

S2pStatus parse_s2p_status(std::string_view reply) {
    const ReplyFields fields = split_reply_fields(reply);
    S2pStatus status;
    for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
        // Channel 0 uses fields 1 and 2, and channel 3 uses fields 7 and 8. If two channels show
        // S11, the later channel's delay wins.
        const std::size_t field = 1 + 2 * channel;
        const int32_t parameter = reply_integer(reply_field(fields, field));
        const double delay = reply_decimal(reply_field(fields, field + 1));
        if (parameter == kS11) status.port1_delay = delay;
        if (parameter == kS22) status.port2_delay = delay;
    }
    status.impedance = reply_decimal(reply_field(fields, kImpedanceField));
    const std::string_view points = reply_field(fields, kPointsField);
    // A missing count reads as 0; text that is no number is no count at all.
    status.points = reads_as_integer(points) ? reply_integer(points) : -1;
    // The analyser's correction state is a 16-bit word.
    status.corrected = static_cast<int16_t>(reply_integer(reply_field(fields, kCorrectionField))) != 0;
    status.display_mode = reply_integer(reply_field(fields, kDisplayModeField));
    return status;
}

const char* s2p_status_problem(const S2pStatus& status) {
    // No analyser sweeps no points: a count of 0 comes from a reply that is no status.
    if (status.points < 1 || status.points > kMaxS2pPoints) return kTextBadPointCount;
    if (!std::isfinite(status.port1_delay) || !std::isfinite(status.port2_delay) || !std::isfinite(status.impedance)) {
        return kTextS2pStatusCorrupt;
    }
    return nullptr;
}

bool holds_finite_values(std::span<const uint8_t> reply, int32_t count, std::size_t values) {
    // A negative count, a count other than values × 8 bytes, or a buffer too small for that many
    // values all fail before any value is read.
    if (count < 0 || static_cast<std::size_t>(count) != values * kFrequencyBytes || reply.size() < values * kFrequencyBytes) {
        return false;
    }
    for (std::size_t i = 0; i < values; ++i) {
        if (!std::isfinite(get_le_double(reply.data() + i * kFrequencyBytes))) return false;
    }
    return true;
}

std::string s2p_setup_command(int32_t display_mode) {
    std::string command = "FMB; LSB; HLD";
    if (display_mode != kFourChannelDisplay) command += "; D14; TRS; WFS";
    return command;
}

uint16_t query_trace(LinkContext& ctx, int parameter, bool corrected, std::span<uint8_t> buffer) {
    const std::string command = "OS" + std::to_string(parameter) + (corrected ? "C" : "R");
    if (send_command(ctx, ctx.settings.gpib_address, command) != 0) return 1;
    const int32_t count = read_block_into(ctx, ctx.settings.gpib_address, buffer);
    if (count < 0) return 1;
    // Exactly the points the status announced, each two finite numbers.
    if (!holds_finite_values(buffer, count, buffer.size() / kWorkBytesPerPoint * 2)) {
        report_link_failure(ctx, kTextS2pTraceCorrupt);
        return 1;
    }
    return 0;
}

int32_t capture_s2p(LinkContext& ctx, std::vector<uint8_t>& text) {
    const uint16_t address = ctx.settings.gpib_address;
    if (send_command(ctx, address, kS2pStatusQuery) != 0) return kFailure;
    std::array<char, kStatusReplySize> reply{};
    const int32_t count = read_reply_line(ctx, address, reply);
    if (count < 0) return kFailure;
    // Negative counts have already been reported by the link; an empty line has not, so it is
    // reported here.
    if (count == 0) {
        report_link_failure(ctx, empty_reply_text(kS2pStatusQuery));
        return kFailure;
    }
    const S2pStatus status = parse_s2p_status(std::string_view(reply.data(), static_cast<std::size_t>(count)));
    if (const char* problem = s2p_status_problem(status)) {
        report_link_failure(ctx, problem);
        return kFailure;
    }
    if (send_command(ctx, address, s2p_setup_command(status.display_mode)) != 0) return kFailure;

    const auto points = static_cast<std::size_t>(status.points);
    WorkBuffers work;
    // With at most 32767 points, each of the five buffers is at most 557039 bytes.
    if (!allocate_work_buffers(work, points * kWorkBytesPerPoint)) return out_of_memory(ctx.host);
    const struct {
        int parameter;
        std::vector<uint8_t>& buffer;
    } traces[] = {{kS11, work.s11}, {kS21, work.s21}, {kS12, work.s12}, {kS22, work.s22}};
    for (const auto& trace : traces) {
        if (query_trace(ctx, trace.parameter, status.corrected, trace.buffer) != 0) return kFailure;
    }
    if (send_command(ctx, address, kFrequencyQuery) != 0) return kFailure;
    const int32_t frequencies = read_block_into(ctx, address, work.frequencies);
    if (frequencies < 0) return kFailure;
    // The frequency buffer has the same size, but only points × 8 bytes may arrive.
    if (!holds_finite_values(work.frequencies, frequencies, points)) {
        report_link_failure(ctx, kTextS2pFrequenciesCorrupt);
        return kFailure;
    }

    const bool extension = ctx.settings.ref_plane_extension != 0;
    const double d1 = status.port1_delay, d2 = status.port2_delay;
    // Each reflection trace gets twice its own port's delay; the two transmission traces get the
    // sum of both delays.
    to_magnitude_angle(work.s11, work.frequencies, 2 * d1, extension);
    to_magnitude_angle(work.s21, work.frequencies, d1 + d2, extension);
    to_magnitude_angle(work.s12, work.frequencies, d1 + d2, extension);
    to_magnitude_angle(work.s22, work.frequencies, 2 * d2, extension);
    S2pTextInput input{local_time_now(), status.corrected, extension, d1, d2, status.impedance, points,
                       work.s11, work.s21, work.s12, work.s22, work.frequencies};
    try {
        // Formatting can throw bad_alloc while the text grows; that case is reported as out of
        // memory, not passed on.
        text = write_s2p_text(input);
    } catch (const std::bad_alloc&) {
        return out_of_memory(ctx.host);
    }
    return static_cast<int32_t>(text.size());
}

}  // namespace quelix
