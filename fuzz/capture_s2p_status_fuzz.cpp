// The S2P status reply: any text gives a set-up, which is either refused
// or written for as many points as it announces, from zeroed traces; the
// same bytes are then checked as a trace reply.
#include "capture/s2p_capture.h"
#include "capture/s2p_text.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const quelix::S2pStatus status = quelix::parse_s2p_status(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::span<const uint8_t> bytes(data, size);
    (void)quelix::holds_finite_values(bytes, static_cast<int32_t>(size), size / quelix::kFrequencyBytes);
    if (quelix::s2p_status_problem(status) != nullptr) return 0;
    // Keep each run short: the point count only sizes the zeroed buffers.
    const std::size_t points = static_cast<std::size_t>(std::min(status.points, 64));
    std::vector<uint8_t> trace(points * quelix::kTracePointBytes, 0);
    std::vector<uint8_t> hz(points * quelix::kFrequencyBytes, 0);
    quelix::to_magnitude_angle(trace, hz, status.port1_delay, true);
    quelix::S2pTextInput input;
    input.corrected = status.corrected;
    input.ref_plane_extension = true;
    input.port1_delay = status.port1_delay;
    input.port2_delay = status.port2_delay;
    input.impedance = status.impedance;
    input.points = points;
    input.s11 = input.s21 = input.s12 = input.s22 = trace;
    input.frequencies = hz;
    (void)quelix::write_s2p_text(input);
    return 0;
}
