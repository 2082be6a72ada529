#include "display/metafile_print.h"

#include "display/display_play.h"
#include "display/display_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quelix {

namespace {

struct Layout {
    float x = 0, y = 0, width = 0, height = 0;
};

// In 32-bit floats and truncated, as the page was always laid out, with the
// printer's metrics divided by `unit`.
Layout page_layout(const PrinterMetrics& printer, const DisplayView& view, float unit) {
    const float lpx = static_cast<float>(printer.dpi_x) / unit, lpy = static_cast<float>(printer.dpi_y) / unit;
    const auto fw = static_cast<float>(view.frame_width), fh = static_cast<float>(view.frame_height);
    Layout g{std::trunc(0.5f * lpx), std::trunc(0.5f * lpy)};
    const float aw = static_cast<float>(printer.width) / unit - lpx;
    const float ah = static_cast<float>(printer.height) / unit - lpy;
    g.width = std::trunc(aw);
    const float height = lpy * aw * fh / (lpx * fw);
    g.height = std::trunc(height);
    if (ah < height) {
        g.height = std::trunc(ah);
        g.width = std::trunc(fw * lpx * ah / (lpy * fh));
    }
    return g;
}

// The largest magnitude; infinite when a value is not a number.
float largest(const Layout& g) {
    float most = 0;
    for (const float v : {g.x, g.y, g.width, g.height}) {
        if (std::isnan(v)) return std::numeric_limits<float>::infinity();
        most = std::max(most, std::abs(v));
    }
    return most;
}

constexpr float kInt16Limit = 32767;

}  // namespace

PageGeometry printer_page_geometry(const PrinterMetrics& printer, const DisplayView& view) {
    const float first = largest(page_layout(printer, view, 1));
    // Metrics that give no page, or one no grid brings into range, print nothing.
    if (!std::isfinite(first) || first > kInt16Limit * 65536) return {};
    // A page too large for 16-bit values (printers of thousands of dots per
    // inch) is laid out on a coarser grid.
    auto unit = static_cast<int32_t>(std::max(1.0f, std::ceil(first / kInt16Limit)));
    Layout g = page_layout(printer, view, static_cast<float>(unit));
    while (largest(g) > kInt16Limit) g = page_layout(printer, view, static_cast<float>(++unit));
    return {static_cast<int16_t>(g.x), static_cast<int16_t>(g.y), static_cast<int16_t>(g.width),
            static_cast<int16_t>(g.height), unit};
}

void print_display(DrawContext& dc, const PrinterMetrics& printer, const DisplayView& view) {
    if (view.metafile.empty() || view.frame_width <= 0 || view.frame_height <= 0) return;
    const PageGeometry g = printer_page_geometry(printer, view);
    if (g.width == 0 || g.height == 0) return;  // no page
    dc.set_map_mode(MapMode::anisotropic);
    dc.set_viewport_org({g.x * g.unit, g.y * g.unit});
    play_frame(view, dc, {g.width * g.unit, g.height * g.unit});
}

}  // namespace quelix
