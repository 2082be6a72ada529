// The width a metafile recorder writes for a pen.
#pragma once

#include <cstdint>

namespace quelix {

// Pen widths 0 and 1 both mean one pixel; metafiles get 0, the cosmetic
// width, which other programs too draw one device pixel wide however far
// they scale the picture (width 1 is one logical unit, a hairline then).
inline constexpr int32_t cosmetic_width(int32_t width) { return width == 1 ? 0 : width; }

}  // namespace quelix
