// The HPGL reader: walks the plot text once, finds the two-letter commands it
// knows, reads their parameters and runs their handlers.
#pragma once

#include "core/host.h"
#include "gfx/draw_context.h"
#include "plot/plot_state.h"

#include <string_view>

namespace quelix {

inline constexpr int kHpglOk = 0;
inline constexpr int kHpglFailed = 3;

inline constexpr std::string_view kHpglCorruptMessage = "HPGL Data is Corrupt";
inline constexpr std::string_view kHpglOutOfMemoryMessage = "Out of memory in parse hpgl";

// The analyser drawing its own logo outside the page.
inline constexpr std::string_view kInstrumentLogoSignature =
    "PU-207,2,PD;PA-231,14,-231,18,-227,18,-226,19,-226,21,-207,21,-207,17,-225,17,-225,15,-207,6,-207,2,";

// Parses the text up to its first zero byte (or its end), drawing into `dc`
// through `plot`. Returns kHpglOk when at least one command was recognised,
// kHpglFailed otherwise ("HPGL Data is Corrupt", once).
int hpgl_parse(std::string_view text, PlotState& plot, DrawContext& dc, Host& host, bool logo_enabled);

}  // namespace quelix
