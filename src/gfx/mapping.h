// GDI's logical-to-device mapping (map mode, window and viewport origin and
// extent), kept apart from any surface so the recorder, the player and the
// painter compute it the same way.
#pragma once

#include "gfx/draw_types.h"

namespace quelix {

// A device's size in pixels and millimetres; the metric map modes need it.
struct DeviceMetrics {
    int32_t width_px = 0, height_px = 0, width_mm = 0, height_mm = 0;
};

// Our fixed reference device: 1920 x 1440 pixels at exactly 96 dots per inch.
inline constexpr DeviceMetrics kReferenceDevice{1920, 1440, 508, 381};

struct PointF {
    double x = 0, y = 0;
};

class Mapping {
public:
    explicit Mapping(DeviceMetrics device = kReferenceDevice) : device_(device) {}

    void set_map_mode(MapMode mode);
    void set_window_org(Point origin) { window_org_ = origin; }
    void set_viewport_org(Point origin) { viewport_org_ = origin; }
    // Extents take effect only in the isotropic and anisotropic modes.
    void set_window_ext(Size extent);
    void set_viewport_ext(Size extent);

    MapMode map_mode() const { return mode_; }
    // device = (logical - window origin) * scale + viewport origin
    double scale_x() const;
    double scale_y() const;
    PointF to_device(PointF logical) const;
    PointF to_logical(PointF device) const;

private:
    DeviceMetrics device_;
    MapMode mode_ = MapMode::text;
    Point window_org_{}, viewport_org_{};
    Size window_ext_{1, 1}, viewport_ext_{1, 1};
};

}  // namespace quelix
