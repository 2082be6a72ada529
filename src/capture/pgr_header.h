// The text block shown above a printer-graphics page: read with " OHDR " by
// analysers that have it, else cut out of the tabular data.
#pragma once

#include "core/analyser_identity.h"
#include "link/link_context.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quelix {

inline constexpr std::size_t kPgrHeaderTextMax = 2400;

inline constexpr const char* kTextNoPgrHeader = "No printer graphics header in the VNA's tabular data";

// Fills `header` (cut to kPgrHeaderTextMax bytes). 0 success, 1 failure;
// a failed send or read has been reported by the link, tabular data without
// the header lines by kTextNoPgrHeader.
uint16_t query_pgr_header(LinkContext& ctx, const AnalyserIdentity& identity, std::string& header);

// "VNA: <model name> " followed by the tabular text from its "MODEL" up to
// the line end after "DELAY APERTURE" (or after the "GATING" that follows
// it); nothing when one of them is missing or out of order.
std::optional<std::string> extract_pgr_header(std::string_view tabular, const AnalyserIdentity& identity);

}  // namespace quelix
