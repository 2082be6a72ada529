/*
 * Writes one-pixel lines straight into a QImage's pixels. `on` accepts a painter only when its
 * writes would be plain stores: a 32-bit RGB image on the raster engine, no clip, transform,
 * opacity, smoothing or blend mode, and an opaque pen. It then captures the image's buffer,
 * stride, size and pen colour. `draw` takes a horizontal or vertical segment, or a single diagonal
 * step, that lies inside the image. It returns false for everything else so the caller draws
 * through the painter. The writer keeps a raw pointer into the image's buffer.
 */
#include "gfx/pixel_lines.h"

#include <QImage>
#include <QPaintEngine>

#include <algorithm>
#include <cstdlib>

namespace quelix {

std::optional<PixelLines> PixelLines::on(QPainter& painter, const QPen& pen) {
    QPaintDevice* device = painter.device();
    const QPaintEngine* engine = painter.paintEngine();
    if (device == nullptr || device->devType() != QInternal::Image || engine == nullptr ||
        engine->type() != QPaintEngine::Raster)
        return std::nullopt;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        return std::nullopt;
    if (painter.hasClipping() || !painter.deviceTransform().isIdentity() || painter.opacity() != 1.0 ||
        painter.testRenderHint(QPainter::Antialiasing) ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver || pen.color().alpha() != 255)
        return std::nullopt;
    // The painter writes into this very buffer: it was made the image's own
    // when painting began, so no copy shares it.
    auto* bits = const_cast<uchar*>(image->constBits());
    return PixelLines(bits, image->bytesPerLine(), image->width(), image->height(), pen.color().rgba());
}

bool PixelLines::draw(QPoint a, QPoint b) const {
    const int dx = b.x() - a.x(), dy = b.y() - a.y();
    // Only axis-aligned segments and one-pixel diagonal steps pass: (3,5)–(4,6) is drawn, while
    // (0,0)–(2,1) is refused.
    if (dx != 0 && dy != 0 && (std::abs(dx) > 1 || std::abs(dy) > 1)) return false;
    const int left = std::min(a.x(), b.x()), right = std::max(a.x(), b.x());
    const int top = std::min(a.y(), b.y()), bottom = std::max(a.y(), b.y());
    // Both ends are checked, so every pixel written lies inside the image.
    if (left < 0 || top < 0 || right >= width_ || bottom >= height_) return false;
    if (dy == 0) {
        auto* row = reinterpret_cast<QRgb*>(bits_ + top * stride_);
        // Both ends are included, and a zero-length segment writes one pixel.
        std::fill(row + left, row + right + 1, colour_);
    } else if (dx == 0) {
        for (int y = top; y <= bottom; ++y) reinterpret_cast<QRgb*>(bits_ + y * stride_)[left] = colour_;
    } else {
        // A diagonal step covers exactly its two end pixels.
        reinterpret_cast<QRgb*>(bits_ + a.y() * stride_)[a.x()] = colour_;
        reinterpret_cast<QRgb*>(bits_ + b.y() * stride_)[b.x()] = colour_;
    }
    return true;
}

}  // namespace quelix
