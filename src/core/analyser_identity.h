// What the capture learned about the analyser; filled once per run.
#pragma once

#include <array>
#include <cstdint>

namespace quelix {

struct AnalyserIdentity {
    uint16_t model_family = 0;
    std::array<char, 16> model_name{};
    float firmware_version = 0.0f;
    uint16_t use_fmt1_service_log = 0;
    uint16_t use_colour_queries = 0;
    uint16_t use_header_query = 0;
    // The identity reply as read (the extended one where it was asked for),
    // zero-terminated: the serial number and firmware text live only here.
    std::array<char, 256> identity_reply{};
};

}  // namespace quelix
