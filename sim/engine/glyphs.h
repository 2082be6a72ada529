// The analyser's 5 x 7 screen font, printable ASCII.
#pragma once

#include <array>
#include <cstdint>

namespace quelix::sim {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;

// Seven rows, top first; bit 4 is the leftmost column. Characters outside
// the printable range come back as a filled box.
const std::array<uint8_t, kGlyphHeight>& glyph(char c);

}  // namespace quelix::sim
