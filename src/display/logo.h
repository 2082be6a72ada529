// The logo band at the top of plot and printer-graphics pages: the user's
// bitmap file or one of the two built-in logos, fitted into a box.
#pragma once

#include "display/display_metafile.h"

#include <cstdint>
#include <span>

namespace quelix {

class DrawContext;
class Host;
struct Settings;

// The built-in logo for a colour scheme: black on white for scheme 30,
// colour for the others. BMP file images, 2550 x 200, 4 bits, RLE4.
std::span<const uint8_t> builtin_logo(uint16_t colour_scheme);

// Draws the logo into the band's box (filled white first) at the largest size
// that keeps its proportions, from the box's top left corner; returns its
// height, 0 when none was drawn. A user logo that cannot be read is reported
// and the built-in one drawn instead when the band asks for it.
int32_t draw_logo(Host& host, uint16_t colour_scheme, DrawContext& dc, const LogoBand& band);

// draw_logo with this host and the settings' colour scheme at the time of
// drawing, for the page renderers.
LogoPainter logo_painter(Host& host, const Settings& settings);

}  // namespace quelix
