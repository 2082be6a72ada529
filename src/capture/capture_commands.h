// Which data command a capture sends: chosen from the capture type, the
// colour scheme and what the identification learned about the analyser.
#pragma once

#include "core/analyser_identity.h"
#include "core/settings.h"

#include <cstdint>

namespace quelix {

// How the reply to the data command arrives.
enum class DataTransfer : uint8_t {
    kBlock,                // one definite-length block
    kTabularHeaderCheck,   // "HDX?" first; headers off sends kTabularWithHeaders
    kS2pSequence,          // assembled from trace queries (older families)
};

enum class SchemeMatch : uint8_t { kAnyScheme, kColourOnWhite, kTrueColour, kBlackOnWhite };
enum class FamilyMatch : uint8_t { kAnyFamily, kFamily3, kOtherFamily };
enum class Fmt1Match : uint8_t { kEitherLog, kOff, kOn };

struct DataCommand {
    uint16_t capture_type;
    SchemeMatch scheme;
    FamilyMatch family;
    Fmt1Match fmt1_service_log;
    const char* command;  // empty for the S2P sequence
    DataTransfer transfer;
};

// Tabular data from family 3 while its headers are switched off.
inline constexpr const char* kTabularWithHeaders = "HD1;ODAT;HD0";
inline constexpr const char* kTabularHeaderQuery = "HDX?";

// The colour scheme adjustment, which persists in Settings: printer graphics
// and the text types never use true colour (32 becomes 31), and a bitmap or
// printer-graphics capture stores 30 for any scheme other than 31 and 32.
void adjust_colour_scheme(Settings& settings);

// The row for an adjusted colour scheme; null for a capture type that
// cannot be captured (23 and 24 arise only by loading).
const DataCommand* find_data_command(uint16_t capture_type, uint16_t colour_scheme, const AnalyserIdentity& identity);

}  // namespace quelix
