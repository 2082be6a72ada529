/*
 * Fits a display's recorded metafile onto a printed page and plays it there. printer_page_geometry
 * finds a half-inch margin origin and the largest rectangle with the frame's aspect ratio inside
 * the page less one inch. print_display then maps the frame's extent onto that rectangle with an
 * anisotropic mapping before playing the metafile.
 */
#include "plot/metafile_print.h"

#include "gfx/emf_player.h"
#include "plot/display_view.h"

namespace quelix {

// In 32-bit floats and truncated, as the page was always laid out.
PageGeometry printer_page_geometry(const PrinterMetrics& printer, const DisplayView& view) {
    const auto lpx = static_cast<float>(printer.dpi_x), lpy = static_cast<float>(printer.dpi_y);
    const auto fw = static_cast<float>(view.frame_width), fh = static_cast<float>(view.frame_height);
    PageGeometry g;
    g.x = static_cast<int16_t>(0.5f * lpx);
    g.y = static_cast<int16_t>(0.5f * lpy);
    const float aw = static_cast<float>(printer.width) - lpx;
    const float ah = static_cast<float>(printer.height) - lpy;
    g.width = static_cast<int16_t>(aw);
    // Height that keeps the frame's aspect at the full usable width: at 600 dpi both ways with aw
    // 4500 and an 800 x 600 frame, this gives 3375.
    const float height = lpy * aw * fh / (lpx * fw);
    g.height = static_cast<int16_t>(height);
    // When that height does not fit, the height is capped and the width recomputed from it, so the
    // image fits both ways.
    if (ah < height) {
        g.height = static_cast<int16_t>(ah);
        g.width = static_cast<int16_t>(fw * lpx * ah / (lpy * fh));
    }
    return g;
}

void print_display(DrawContext& dc, const PrinterMetrics& printer, const DisplayView& view) {
    // The size checks keep the aspect divisions in printer_page_geometry away from zero.
    if (view.metafile.empty() || view.frame_width <= 0 || view.frame_height <= 0) return;
    const PageGeometry g = printer_page_geometry(printer, view);
    dc.set_map_mode(MapMode::anisotropic);
    dc.set_window_ext({view.frame_width, view.frame_height});
    dc.set_viewport_ext({g.width, g.height});
    dc.set_viewport_org({g.x, g.y});
    play_emf(view.metafile, dc, {0, 0, view.frame_width, view.frame_height});
}

}  // namespace quelix
