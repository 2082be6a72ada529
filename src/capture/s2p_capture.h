// S2P data for analysers that cannot send a two-port file themselves: the
// channel set-up, the four S-parameter traces and the frequency list, turned
// into the file text of s2p_text.h.
#pragma once

#include "link/link_context.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quelix {

inline constexpr const char* kTextOutOfMemory = "Out of Memory!!";
// Replies no S2P file can be made of.
inline constexpr const char* kTextBadPointCount = "Bad S2P point count";
inline constexpr const char* kTextS2pStatusCorrupt = "S2P status is Corrupt";
inline constexpr const char* kTextS2pTraceCorrupt = "S2P trace data is Corrupt";
inline constexpr const char* kTextS2pFrequenciesCorrupt = "S2P frequency list is Corrupt";
inline constexpr std::string_view kS2pStatusQuery =
    "CH1; SXX?; RDT?;CH2; SXX?; RDT?;CH3; SXX?; RDT?;CH4; SXX?; RDT?;BBZ?; ONP; CON?; DSP?";
inline constexpr std::string_view kFrequencyQuery = "CTN; OFV";
// The display mode in which the set-up leaves the channels as they are.
inline constexpr int32_t kFourChannelDisplay = 4;
// The count a trace transfer is sized for: N is a signed 16-bit number.
inline constexpr int32_t kMaxS2pPoints = 32767;
// Work buffer bytes a point: 16 of data and room for the block's terminator.
inline constexpr std::size_t kWorkBytesPerPoint = 17;

struct S2pStatus {
    double port1_delay = 0.0;  // d1, from the channel showing S11
    double port2_delay = 0.0;  // d2, from the channel showing S22
    double impedance = 0.0;
    int32_t points = 0;        // -1 when the field holds no number at all
    bool corrected = false;
    int32_t display_mode = 0;
};

// The reply to kS2pStatusQuery; missing fields read as 0.
S2pStatus parse_s2p_status(std::string_view reply);

// Why no file can be made with this set-up (a point count outside 1 to
// 32767, none at all, a delay or impedance that is not finite); null when it can.
const char* s2p_status_problem(const S2pStatus& status);

// Whether a reply of `count` bytes holds exactly `values` 8-byte numbers,
// all of them finite.
bool holds_finite_values(std::span<const uint8_t> reply, int32_t count, std::size_t values);

// "FMB; LSB; HLD", and "; D14; TRS; WFS" unless the display mode is 4.
std::string s2p_setup_command(int32_t display_mode);

// "OS<parameter><C|R>" and its block read into `buffer`. 0 success, 1 failure.
uint16_t query_trace(LinkContext& ctx, int parameter, bool corrected, std::span<uint8_t> buffer);

// The whole S2P capture; the text goes to `text`. Returns its length or -1.
int32_t capture_s2p(LinkContext& ctx, std::vector<uint8_t>& text);

}  // namespace quelix
