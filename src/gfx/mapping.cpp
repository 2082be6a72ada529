/*
 * Converts between logical and device coordinates from a window and a viewport, each an origin and
 * extent, under a map mode. set_map_mode fixes the extents for text and the metric and English
 * modes; the extent setters act only in isotropic and anisotropic modes. to_device, its affine
 * form and to_logical share scale_x and scale_y, so they agree.
 */
#include "gfx/mapping.h"

#include <algorithm>
#include <cmath>

namespace quelix {
namespace {

// Logical units per millimetre of the metric and English modes.
double units_per_mm(MapMode mode) {
    // Other modes return 0, which marks them as having no fixed unit.
    switch (mode) {
    case MapMode::lometric: return 10.0;
    case MapMode::himetric: return 100.0;
    case MapMode::loenglish: return 100.0 / 25.4;
    case MapMode::hienglish: return 1000.0 / 25.4;
    case MapMode::twips: return 1440.0 / 25.4;
    default: return 0.0;
    }
}

}  // namespace

void Mapping::set_map_mode(MapMode mode) {
    mode_ = mode;
    if (mode == MapMode::text) {
        window_ext_ = viewport_ext_ = {1, 1};
    } else if (units_per_mm(mode) > 0) {
        // Fixed modes: y runs up; extents follow the device's size.
        const double per_mm = units_per_mm(mode);
        // A 200 mm device 756 pixels wide under himetric gives a window of 20000 and 0.0378 pixels
        // per unit.
        window_ext_ = {static_cast<int32_t>(std::lround(device_.width_mm * per_mm)),
                       static_cast<int32_t>(std::lround(device_.height_mm * per_mm))};
        // The negative height makes y grow upward on the device.
        viewport_ext_ = {device_.width_px, -device_.height_px};
    }
}

void Mapping::set_window_ext(Size extent) {
    // Zero components are refused, so the scales never divide by zero.
    if ((mode_ == MapMode::isotropic || mode_ == MapMode::anisotropic) && extent.width != 0 && extent.height != 0)
        window_ext_ = extent;
}

void Mapping::set_viewport_ext(Size extent) {
    if ((mode_ == MapMode::isotropic || mode_ == MapMode::anisotropic) && extent.width != 0 && extent.height != 0)
        viewport_ext_ = extent;
}

double Mapping::scale_x() const {
    const double sx = static_cast<double>(viewport_ext_.width) / window_ext_.width;
    if (mode_ != MapMode::isotropic) return sx;
    const double sy = static_cast<double>(viewport_ext_.height) / window_ext_.height;
    // Isotropic takes the smaller magnitude for both axes, keeping each sign: sx 2 and sy -0.5
    // give 0.5 and -0.5.
    return std::copysign(std::min(std::abs(sx), std::abs(sy)), sx);
}

double Mapping::scale_y() const {
    const double sy = static_cast<double>(viewport_ext_.height) / window_ext_.height;
    if (mode_ != MapMode::isotropic) return sy;
    const double sx = static_cast<double>(viewport_ext_.width) / window_ext_.width;
    return std::copysign(std::min(std::abs(sx), std::abs(sy)), sy);
}

PointF Mapping::to_device(PointF logical) const {
    return {(logical.x - window_org_.x) * scale_x() + viewport_org_.x,
            (logical.y - window_org_.y) * scale_y() + viewport_org_.y};
}

Affine Mapping::to_device_affine() const {
    const double sx = scale_x(), sy = scale_y();
    return {sx, viewport_org_.x - window_org_.x * sx, sy, viewport_org_.y - window_org_.y * sy};
}

PointF Mapping::to_logical(PointF device) const {
    return {(device.x - viewport_org_.x) / scale_x() + window_org_.x,
            (device.y - viewport_org_.y) / scale_y() + window_org_.y};
}

}  // namespace quelix
