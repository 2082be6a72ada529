// The clip of a metafile being played. Rectangle clips (the common kind,
// and the kind a file can send thousands of) are kept as a QRegion and
// combined incrementally; a path is used only once a record clips to a
// shape that is not made of rectangles. Either form is capped in size, so
// every record costs bounded time whatever came before it.
#pragma once

#include "gfx/draw_types.h"

#include <QPainterPath>
#include <QRegion>

#include <cstdint>
#include <optional>
#include <vector>

namespace quelix {

// How a new region combines with the clip: the RGN_* codes of both formats.
enum class ClipMode : uint32_t { intersect = 1, unite = 2, exclusive_or = 3, subtract = 4, copy = 5 };

// A combination whose result would be larger than this leaves the clip as
// it was (a region copied whole costs only its own size, and is taken).
inline constexpr int kMaxClipRects = 1024;
inline constexpr int kMaxClipPathElements = 16384;

class ClipRegion {
public:
    // `everything` stands for "no clipping" when the first region is
    // combined with it; every rectangle is cut to it.
    explicit ClipRegion(const QRect& everything = {});

    // Whether clipping is on.
    bool active() const { return region_ || path_; }
    // Tells clips apart cheaply: equal ids are equal clips (0 when off).
    uint64_t id() const { return id_; }

    void reset();
    void combine(const QRect& rect, ClipMode mode);
    void combine(const QRegion& region, ClipMode mode);
    void combine(const QPainterPath& path, ClipMode mode);
    void translate(double dx, double dy);

    // The clip as closed figures for DrawContext::set_clip (filled
    // alternately); none when clipping is off.
    void figures(std::vector<Point>& points, std::vector<uint32_t>& counts) const;

    const QRect& everything() const { return everything_; }

private:
    QRegion current_region() const;
    QPainterPath current_path() const;
    void changed();

    QRect everything_;
    // At most one of the two; neither: no clipping.
    std::optional<QRegion> region_;
    std::optional<QPainterPath> path_;
    uint64_t id_ = 0;
};

// The rectangle between two corners in any order, right and bottom edges
// excluded, rounded to whole units.
QRect corner_rect(double x0, double y0, double x1, double y1);

// The union (winding) or odd-even combination of the rectangles, merged in
// pairs so that many rectangles cost n log n rather than n squared.
QRegion region_of_rects(std::vector<QRect> rects, bool odd_even);

}  // namespace quelix
