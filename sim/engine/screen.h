// The analyser's display as the bitmap commands send it.
#pragma once

#include "engine/model.h"
#include "engine/raster.h"
#include "engine/two_port.h"

namespace quelix::sim {

// Chosen with BMPC, BMPT and BMPB.
enum class BitmapScheme { colour_on_white, true_colour, black_on_white };
// OBMPA leaves the soft-key menu off, for printed pages.
enum class ScreenArea { whole, without_menu };

// The screen drawn into a frame buffer: graticule, the two channel traces,
// marker, annotation and the soft-key menu.
Screen render_screen(const Model& model, const TwoPort& device, BitmapScheme scheme,
                     ScreenArea area = ScreenArea::whole);

// The complete BMP file image the analyser sends for the scheme: 8 bits per
// pixel, or 24 bits for true colour.
std::vector<uint8_t> screen_bitmap(const Model& model, const TwoPort& device, BitmapScheme scheme,
                                   ScreenArea area = ScreenArea::whole);

}  // namespace quelix::sim
