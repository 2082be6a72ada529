// GDI's logical-to-device mapping (map mode, window and viewport origin and
// extent), kept apart from any surface so the recorder, the player and the
// painter compute it the same way.
#pragma once

#include "gfx/draw_types.h"

#include <algorithm>
#include <cstdint>

namespace quelix {

// A sum worked out in 64 bits, brought back into 32.
inline int32_t clamp_to_int32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Nearest integer, kept inside GDI's 27-bit coordinate range (a plain
// conversion: this runs for every point drawn).
inline int32_t round_coordinate(double v) {
    constexpr double kLimit = (1 << 27) - 1;
    if (!(v > -kLimit)) return v != v ? 0 : -static_cast<int32_t>(kLimit);
    if (v > kLimit) return static_cast<int32_t>(kLimit);
    return static_cast<int32_t>(v < 0 ? v - 0.5 : v + 0.5);
}

// A device's size in pixels and millimetres; the metric map modes need it.
struct DeviceMetrics {
    int32_t width_px = 0, height_px = 0, width_mm = 0, height_mm = 0;
};

// Our fixed reference device: 1920 x 1440 pixels at exactly 96 dots per inch.
inline constexpr DeviceMetrics kReferenceDevice{1920, 1440, 508, 381};

struct PointF {
    double x = 0, y = 0;
};

// x' = x * scale_x + offset_x, the same for y.
struct Affine {
    double scale_x = 1, offset_x = 0, scale_y = 1, offset_y = 0;
    PointF apply(double x, double y) const { return {x * scale_x + offset_x, y * scale_y + offset_y}; }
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
    Size window_ext() const { return window_ext_; }
    Size viewport_ext() const { return viewport_ext_; }
    // device = (logical - window origin) * scale + viewport origin
    double scale_x() const;
    double scale_y() const;
    PointF to_device(PointF logical) const;
    // to_device as one affine map, for callers that map many points.
    Affine to_device_affine() const;
    PointF to_logical(PointF device) const;

private:
    DeviceMetrics device_;
    MapMode mode_ = MapMode::text;
    Point window_org_{}, viewport_org_{};
    Size window_ext_{1, 1}, viewport_ext_{1, 1};
};

}  // namespace quelix
