// The ink of a two-colour bitmap as rectangles: vector shapes that stay
// crisp at any zoom, for PDF labels and SVG glyphs.
#pragma once

#include <QImage>
#include <QRect>

#include <algorithm>
#include <vector>

namespace quelix {

// The pixels of a width x height bitmap for which is_ink(x, y) holds, as
// runs along each row; a run repeated on the rows below grows into one
// taller rectangle. Pixel coordinates; the rectangles do not overlap.
template <typename IsInk>
std::vector<QRect> ink_rectangles(int width, int height, IsInk&& is_ink) {
    struct Run {
        int from, to, top;
    };
    std::vector<QRect> rectangles;
    std::vector<Run> open, next;
    for (int y = 0; y <= height; ++y) {
        next.clear();
        for (int x = 0; y < height && x < width;) {
            if (!is_ink(x, y)) {
                ++x;
                continue;
            }
            const int from = x;
            while (x < width && is_ink(x, y)) ++x;
            const auto same = std::find_if(open.begin(), open.end(), [&](const Run& r) { return r.from == from && r.to == x; });
            next.push_back({from, x, same != open.end() ? same->top : y});
            if (same != open.end()) same->to = -1;  // carried on
        }
        for (const Run& r : open)
            if (r.to != -1) rectangles.emplace_back(r.from, r.top, r.to - r.from, y - r.top);
        open.swap(next);
    }
    return rectangles;
}

// The same for the pixels of an RGB32 image that are `ink`.
inline std::vector<QRect> ink_rectangles(const QImage& image, QRgb ink) {
    const QRgb* row = nullptr;
    int row_y = -1;
    return ink_rectangles(image.width(), image.height(), [&](int x, int y) {
        if (y != row_y) row = reinterpret_cast<const QRgb*>(image.constScanLine(row_y = y));
        return row[x] == ink;
    });
}

}  // namespace quelix
