/*
 * Keeps a metafile's clip either as a QRegion of rectangles or, after a clip that is not made of
 * rectangles, as a QPainterPath, and combines each new clip into it by one of the five modes.
 * Every successful change takes a fresh id from a process-wide counter, so a consumer can tell
 * whether the clip moved by comparing ids alone. While neither form is held the clip is off, and
 * the bounding rectangle everything_ stands in as the current clip whenever a combination needs
 * one. figures turns whichever form is held into polygons for a draw context.
 */
#include "gfx/clip_region.h"

#include "gfx/mapping.h"

#include <QPolygonF>

#include <algorithm>
#include <utility>

namespace quelix {
namespace {

// Ids start at 1 and only grow, which leaves 0 free to mean that clipping is off; no two calls
// return the same value.
uint64_t next_clip_id() {
    static uint64_t last = 0;
    return ++last;
}

QPainterPath path_of(const QRegion& region) {
    // A region's rectangles do not overlap: no simplification needed.
    QPainterPath path;
    for (const QRect& r : region) path.addRect(QRectF(r));
    return path;
}

QRegion combined(const QRegion& a, const QRegion& b, ClipMode mode) {
    switch (mode) {
    case ClipMode::intersect: return a.intersected(b);
    case ClipMode::unite: return a.united(b);
    case ClipMode::exclusive_or: return a.xored(b);
    case ClipMode::subtract: return a.subtracted(b);
    case ClipMode::copy: return b;
    }
    return a;
}

QPainterPath combined(const QPainterPath& a, const QPainterPath& b, ClipMode mode) {
    switch (mode) {
    case ClipMode::intersect: return a.intersected(b);
    case ClipMode::unite: return a.united(b);
    // Exclusive or is built as the union of the two differences, a minus b and b minus a.
    case ClipMode::exclusive_or: return a.subtracted(b).united(b.subtracted(a));
    case ClipMode::subtract: return a.subtracted(b);
    case ClipMode::copy: return b.simplified();  // overlapping figures become one outline
    }
    return a;
}

// Rejects any value outside 1 to 5 that a record might carry, so combine leaves the clip untouched
// for it.
bool known_mode(ClipMode mode) {
    return mode >= ClipMode::intersect && mode <= ClipMode::copy;
}

}  // namespace

// The corners are ordered before rounding, so (10, 5, 2, 1) gives the rectangle at (2, 1) that is
// 8 wide and 4 high.
QRect corner_rect(double x0, double y0, double x1, double y1) {
    const int32_t l = round_coordinate(std::min(x0, x1)), r = round_coordinate(std::max(x0, x1));
    const int32_t t = round_coordinate(std::min(y0, y1)), b = round_coordinate(std::max(y0, y1));
    return QRect(l, t, r - l, b - t);
}

QRegion region_of_rects(std::vector<QRect> rects, bool odd_even) {
    std::vector<QRegion> level;
    level.reserve(rects.size());
    for (const QRect& r : rects)
        if (!r.isEmpty()) level.emplace_back(r);
    // Each pass halves the list: five regions merge to three, then two, then one, with an odd last
    // region carried over unmerged.
    while (level.size() > 1) {
        std::vector<QRegion> next;
        next.reserve(level.size() / 2 + 1);
        for (std::size_t i = 0; i + 1 < level.size(); i += 2)
            next.push_back(odd_even ? level[i].xored(level[i + 1]) : level[i].united(level[i + 1]));
        if (level.size() % 2 != 0) next.push_back(std::move(level.back()));
        level = std::move(next);
    }
    return level.empty() ? QRegion() : level.front();
}

ClipRegion::ClipRegion(const QRect& everything) : everything_(everything) {}

void ClipRegion::reset() {
    region_.reset();
    path_.reset();
    id_ = 0;
}

void ClipRegion::changed() { id_ = next_clip_id(); }

QRegion ClipRegion::current_region() const { return region_ ? *region_ : QRegion(everything_); }

QPainterPath ClipRegion::current_path() const {
    if (path_) return *path_;
    return path_of(current_region());
}

void ClipRegion::combine(const QRect& rect, ClipMode mode) { combine(QRegion(rect.intersected(everything_)), mode); }

void ClipRegion::combine(const QRegion& region, ClipMode mode) {
    if (!known_mode(mode)) return;
    // Adding to "no clipping" leaves no clipping.
    if (mode == ClipMode::unite && !active()) return;
    // Once a path is held, a region is converted and combined as a path, so the clip never falls
    // back to a region until reset.
    if (path_) {
        combine(path_of(region), mode);
        return;
    }
    // The new region is cut to everything_ as well; while clipping is off current_region stands
    // for everything_, so intersecting gives the new region and subtracting gives everything_
    // minus it.
    QRegion result = combined(current_region(), region.intersected(everything_), mode);
    // An over-large result is dropped and the old clip kept; copy is exempt because its result is
    // no larger than the region passed in.
    if (mode != ClipMode::copy && result.rectCount() > kMaxClipRects) return;
    region_ = std::move(result);
    changed();
}

void ClipRegion::combine(const QPainterPath& path, ClipMode mode) {
    if (!known_mode(mode)) return;
    if (mode == ClipMode::unite && !active()) return;
    QPainterPath result = combined(current_path(), path, mode);
    if (mode != ClipMode::copy && result.elementCount() > kMaxClipPathElements) return;
    path_ = std::move(result);
    // Only one form is held at a time, so the region is discarded once the path takes over.
    region_.reset();
    changed();
}

void ClipRegion::translate(double dx, double dy) {
    if (!active()) return;
    if (path_) {
        path_->translate(dx, dy);
    } else {
        // A region moves by whole units and is cut back to everything_, while a path moves exactly
        // and is not cut.
        region_ = region_->translated(round_coordinate(dx), round_coordinate(dy)).intersected(everything_);
    }
    changed();
}

void ClipRegion::figures(std::vector<Point>& points, std::vector<uint32_t>& counts) const {
    points.clear();
    counts.clear();
    if (!active()) return;
    if (region_) {
        for (const QRect& r : *region_) {
            const int32_t right = r.x() + r.width(), bottom = r.y() + r.height();
            points.insert(points.end(), {{r.x(), r.y()}, {right, r.y()}, {right, bottom}, {r.x(), bottom}});
            counts.push_back(4);
        }
    } else {
        for (const QPolygonF& polygon : path_->toFillPolygons()) {
            if (polygon.size() < 3) continue;
            for (const QPointF& q : polygon) points.push_back({round_coordinate(q.x()), round_coordinate(q.y())});
            counts.push_back(static_cast<uint32_t>(polygon.size()));
        }
    }
    // An empty list of figures would turn clipping off at the target, so three equal points are
    // sent instead: a figure without area that clips everything out.
    if (counts.empty()) {
        // Nothing may be drawn: a clip without area.
        points.assign(3, Point{everything_.x(), everything_.y()});
        counts.assign(1, 3);
    }
}

}  // namespace quelix
