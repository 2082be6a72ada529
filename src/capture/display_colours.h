// The analyser's own display colours for the plot pens: data, menu, layout
// and graticule colour as numbers of its 48-colour palette.
#pragma once

#include "core/analyser_identity.h"
#include "link/link_context.h"
#include "plot/plot_state.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace quelix {

inline constexpr std::string_view kDisplayColourQuery = "DATCOL?; MNUCOL?; LAYCOL?; GRTCOL?";
inline constexpr std::size_t kDisplayColourCount = 4;

// The four colour numbers of a reply, for pens 2 to 5; a missing one is 0
// and a negative one reads as the large unsigned number it is in 32 bits.
std::array<uint32_t, kDisplayColourCount> display_colour_numbers(std::string_view reply);

// Pen 1 takes palette colour 0; pens 2 to 5 take the analyser's colours,
// asked only of analysers with `use_colour_queries`. 0 success, 1 failure:
// a failed send or read (reported by the link) or an empty reply (reported
// here).
uint16_t query_display_colours(LinkContext& ctx, const AnalyserIdentity& identity, PlotState& plot);

}  // namespace quelix
