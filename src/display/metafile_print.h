// The display metafile on a printer page: half an inch in from the edges of
// the printable area, as large as the page allows in the picture's
// proportions.
#pragma once

#include "gfx/draw_context.h"

#include <cstdint>

namespace quelix {

struct DisplayView;

// What the page layout needs of a printer: pixels per inch and the printable
// area in pixels.
struct PrinterMetrics {
    int32_t dpi_x = 0, dpi_y = 0;
    int32_t width = 0, height = 0;
};

// Viewport origin and size on the printer, 16-bit each, in units of `unit`
// printer pixels: 1 unless the page in pixels is too large for 16 bits.
struct PageGeometry {
    int16_t x = 0, y = 0, width = 0, height = 0;
    int32_t unit = 1;
};

// All zero when the printer's metrics give no page.
PageGeometry printer_page_geometry(const PrinterMetrics& printer, const DisplayView& view);

// Plays the display metafile onto a printer context inside a started page;
// nothing without a display metafile.
void print_display(DrawContext& dc, const PrinterMetrics& printer, const DisplayView& view);

}  // namespace quelix
