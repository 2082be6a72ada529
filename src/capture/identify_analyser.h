// Which analyser the capture talks to: its model family (which decides the
// commands), model name, firmware version and the feature flags derived from
// them. Learned once per run.
#pragma once

#include "core/analyser_identity.h"
#include "link/link_context.h"

#include <cstdint>
#include <string_view>

namespace quelix {

inline constexpr std::size_t kIdentityReplySize = 255;
inline constexpr std::size_t kModelNameLength = 15;

// Sends "OID" (and "OEID" on family 3) while the family is still 0. A reply
// that names no known analyser leaves the family 0 and the capture goes on;
// a failed send or read (reported by the link, an abort among them) returns
// 1 and ends the capture.
uint16_t identify_analyser(LinkContext& ctx, AnalyserIdentity& identity);

// The family named by the start of an identity reply; 0 for unknown ones.
uint16_t family_for_identity(std::string_view reply);

// Fills the model name, firmware version and flags from the reply for the
// family already set.
void read_identity_reply(AnalyserIdentity& identity, std::string_view reply);

}  // namespace quelix
