#include "capture/s2p_capture.h"

#include "capture/reply_fields.h"
#include "capture/s2p_text.h"
#include "link/command_io.h"

#include <array>
#include <chrono>
#include <new>

namespace quelix {

namespace {

constexpr std::size_t kStatusReplySize = 512;
constexpr int kS11 = 11, kS21 = 21, kS12 = 12, kS22 = 22;
constexpr std::size_t kChannelCount = 4;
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
        const std::size_t field = 1 + 2 * channel;
        const int32_t parameter = reply_integer(reply_field(fields, field));
        const double delay = reply_decimal(reply_field(fields, field + 1));
        if (parameter == kS11) status.port1_delay = delay;
        if (parameter == kS22) status.port2_delay = delay;
    }
    status.impedance = reply_decimal(reply_field(fields, kImpedanceField));
    status.points = reply_integer(reply_field(fields, kPointsField));
    // The analyser's correction state is a 16-bit word.
    status.corrected = static_cast<int16_t>(reply_integer(reply_field(fields, kCorrectionField))) != 0;
    status.display_mode = reply_integer(reply_field(fields, kDisplayModeField));
    return status;
}

std::string s2p_setup_command(int32_t display_mode) {
    std::string command = "FMB; LSB; HLD";
    if (display_mode != kFourChannelDisplay) command += "; D14; TRS; WFS";
    return command;
}

uint16_t query_trace(LinkContext& ctx, int parameter, bool corrected, std::span<uint8_t> buffer) {
    const std::string command = "OS" + std::to_string(parameter) + (corrected ? "C" : "R");
    if (send_command(ctx, ctx.settings.gpib_address, command) != 0) return 1;
    return read_block_into(ctx, ctx.settings.gpib_address, buffer) > 0 ? 0 : 1;
}

int32_t capture_s2p(LinkContext& ctx, std::vector<uint8_t>& text) {
    const uint16_t address = ctx.settings.gpib_address;
    if (send_command(ctx, address, kS2pStatusQuery) != 0) return kFailure;
    std::array<char, kStatusReplySize> reply{};
    const int32_t count = read_reply_line(ctx, address, reply);
    if (count < 1) return kFailure;
    const S2pStatus status = parse_s2p_status(std::string_view(reply.data(), static_cast<std::size_t>(count)));
    if (send_command(ctx, address, s2p_setup_command(status.display_mode)) != 0) return kFailure;

    // No buffer can be had for a count outside what the analyser can send.
    if (status.points < 0 || status.points > kMaxS2pPoints) return out_of_memory(ctx.host);
    const auto points = static_cast<std::size_t>(status.points);
    WorkBuffers work;
    if (!allocate_work_buffers(work, points * kWorkBytesPerPoint)) return out_of_memory(ctx.host);
    const struct {
        int parameter;
        std::vector<uint8_t>& buffer;
    } traces[] = {{kS11, work.s11}, {kS21, work.s21}, {kS12, work.s12}, {kS22, work.s22}};
    for (const auto& trace : traces) {
        if (query_trace(ctx, trace.parameter, status.corrected, trace.buffer) != 0) return kFailure;
    }
    if (send_command(ctx, address, kFrequencyQuery) != 0 || read_block_into(ctx, address, work.frequencies) <= 0) {
        return kFailure;
    }

    const bool extension = ctx.settings.ref_plane_extension != 0;
    const double d1 = status.port1_delay, d2 = status.port2_delay;
    to_magnitude_angle(work.s11, work.frequencies, 2 * d1, extension);
    to_magnitude_angle(work.s21, work.frequencies, d1 + d2, extension);
    to_magnitude_angle(work.s12, work.frequencies, d1 + d2, extension);
    to_magnitude_angle(work.s22, work.frequencies, 2 * d2, extension);
    S2pTextInput input{local_time_now(), status.corrected, extension, d1, d2, status.impedance, points,
                       work.s11, work.s21, work.s12, work.s22, work.frequencies};
    try {
        text = write_s2p_text(input);
    } catch (const std::bad_alloc&) {
        return out_of_memory(ctx.host);
    }
    return static_cast<int32_t>(text.size());
}

}  // namespace quelix
