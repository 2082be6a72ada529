// Solid one-pixel lines written straight into the window's image: a segment
// along a row or a column, or one pixel long, covers exactly the pixels from
// one end to the other, so it costs a few stores instead of a trip through
// the painter. Everything else is left to the painter.
#pragma once

#include <QPainter>
#include <QPen>
#include <QPoint>

#include <optional>

namespace quelix {

class PixelLines {
public:
    // The writer for `pen` on what `painter` paints, when its pixels can be
    // written directly: an RGB image painted without transformation,
    // clipping, blending or smoothing, and an opaque pen.
    static std::optional<PixelLines> on(QPainter& painter, const QPen& pen);

    // Writes the segment from a to b when it is one of those it covers
    // exactly and lies inside the image; false leaves it to the painter.
    bool draw(QPoint a, QPoint b) const;

private:
    PixelLines(uchar* bits, qsizetype stride, int width, int height, QRgb colour)
        : bits_(bits), stride_(stride), width_(width), height_(height), colour_(colour) {}

    uchar* bits_;
    qsizetype stride_;
    int width_, height_;
    QRgb colour_;
};

}  // namespace quelix
