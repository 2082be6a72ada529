// Pen colours: the colour scheme, the analyser's display colours and the
// trace pens handed to merged traces.
#pragma once

#include "plot/plot_state.h"

#include <cstdint>
#include <string_view>

namespace quelix {

// Black on white (30) makes pens 0-8 black; any other scheme restores them.
void apply_colour_scheme(PenColourTable& pens, uint16_t colour_scheme);

// Sets a pen to a colour of the analyser's palette (numbers above 47 give 47).
void set_instrument_pen(PenColourTable& pens, int pen, uint32_t colour_number);

// The colour of pen n; numbers outside 0-43 draw black.
Colour pen_colour(const PenColourTable& pens, int32_t n);

// "BA0" ... "BD3" in turn, for successive merged traces; advances `counter`.
std::string_view next_trace_pen(uint16_t& counter);

}  // namespace quelix
