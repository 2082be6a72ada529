// EMF+ records that fill and outline shapes: rectangles, polygons, lines,
// ellipses, pies and arcs, curves, Beziers, paths and regions.
#include "gfx/emf_plus_player.h"

namespace quelix::emf::plus {
namespace {

// Counts of points and rectangles lie before them; read_points and
// read_rects check that that many fit in the record.
std::optional<std::vector<QPointF>> points_at(const Record& r, uint64_t offset, uint32_t count) {
    // Both the compressed (16-bit integer) and relative flags come from the record itself, so each
    // shape record only names where its points start and how many there are.
    return read_points(r.data, offset, count, r.has(kFlagCompressed), r.has(kFlagRelative));
}

// The rectangle of an ellipse, pie or arc record at `offset`.
QRectF shape_rect(const Record& r, uint64_t offset) {
    // An uncompressed rectangle is four floats (16 bytes). A compressed one is four 16-bit
    // integers (8 bytes), read through read_rects with a count of one. A failed read gives an
    // empty QRectF, so callers test holds_shape_rect first.
    if (!r.has(kFlagCompressed)) return read_rect_f(r.data, offset);
    const auto rects = read_rects(r.data, offset, 1, true);
    return rects ? rects->front() : QRectF();
}

// The size tested matches shape_rect: 8 bytes compressed, 16 otherwise. Callers pass the
// rectangle's own offset; FillEllipse, for example, has a 4-byte brush first and so tests offset
// 4.
bool holds_shape_rect(const Record& r, uint64_t offset) { return r.data.holds(offset, r.has(kFlagCompressed) ? 8 : 16); }

// The pen is the record's object id, the low 8 bits of its flags. need marks the comment undrawn
// when that slot holds no pen, so the GDI records stand in.
const Pen* pen_of(PlusPlayer& p, const Record& r) { return p.need<Pen>(r.object_id()); }

void fill(PlusPlayer& p, const Record& r, const QPainterPath& path) {
    // Every fill here keeps its brush field at data offset 0. With no brush, nothing is drawn.
    if (const std::optional<Brush> brush = p.brush_of(r, 0)) p.draw(path, &*brush, nullptr);
}

void stroke(PlusPlayer& p, const Record& r, const QPainterPath& path) {
    if (const Pen* pen = pen_of(p, r)) p.draw(path, nullptr, pen);
}

QPainterPath rects_path(const std::vector<QRectF>& rects) {
    QPainterPath path;
    // With winding fill, overlapping rectangles of one record fill as their union instead of
    // cancelling where they overlap, as odd-even would.
    path.setFillRule(Qt::WindingFill);
    for (const QRectF& rect : rects) path.addRect(rect);
    return path;
}

void play_fill_rects(PlusPlayer& p, const Record& r) {
    // FillRects has the brush at 0, the count at 4 and the rectangles from 8. DrawRects has no
    // brush field, so its count is at 0 and its rectangles start at 4.
    if (const auto rects = read_rects(r.data, 8, r.u32(4), r.has(kFlagCompressed))) fill(p, r, rects_path(*rects));
}

void play_draw_rects(PlusPlayer& p, const Record& r) {
    if (const auto rects = read_rects(r.data, 4, r.u32(0), r.has(kFlagCompressed))) stroke(p, r, rects_path(*rects));
}

void play_fill_polygon(PlusPlayer& p, const Record& r) {
    const auto points = points_at(r, 8, r.u32(4));
    if (!points || points->empty()) return;
    QPainterPath path;
    // The polygon is closed explicitly so that its last point joins the first.
    path.addPolygon(QPolygonF(QList<QPointF>(points->begin(), points->end())));
    path.closeSubpath();
    fill(p, r, path);
}

void play_draw_lines(PlusPlayer& p, const Record& r) {
    const auto points = points_at(r, 4, r.u32(0));
    if (!points || points->empty()) return;
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points->begin(), points->end())));
    // Lines stay an open polyline unless the L flag closes them back to the first point.
    if (r.has(kFlagClosedOrWinding)) path.closeSubpath();
    stroke(p, r, path);
}

void play_fill_ellipse(PlusPlayer& p, const Record& r) {
    // FillEllipse's box follows its 4-byte brush. DrawEllipse's box starts at 0 because its pen is
    // in the flags.
    if (!holds_shape_rect(r, 4)) return;
    QPainterPath path;
    path.addEllipse(shape_rect(r, 4));
    fill(p, r, path);
}

void play_draw_ellipse(PlusPlayer& p, const Record& r) {
    if (!holds_shape_rect(r, 0)) return;
    QPainterPath path;
    path.addEllipse(shape_rect(r, 0));
    stroke(p, r, path);
}

// Angles run clockwise on the page from the x axis, in degrees; Qt's run
// the other way.
QPainterPath pie_path(const Record& r, uint64_t offset, bool pie) {
    // The layout is start angle, sweep, then the box. Negating both angles turns clockwise page
    // angles into Qt's; start 30 and sweep 90, for example, become arcTo(box, -30, -90).
    const float start = r.f32(offset), sweep = r.f32(offset + 4);
    const QRectF box = shape_rect(r, offset + 8);
    QPainterPath path;
    if (pie) {
        // A pie starts at the centre, so closing it joins the arc to the centre by two radii. An
        // arc instead moves to its own start point, so no radius is drawn.
        path.moveTo(box.center());
        path.arcTo(box, -start, -sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(box, -start);
        path.arcTo(box, -start, -sweep);
    }
    return path;
}

void play_fill_pie(PlusPlayer& p, const Record& r) {
    // FillPie puts the brush at 0, the angles at 4 and 8 and the box at 12.
    if (holds_shape_rect(r, 12)) fill(p, r, pie_path(r, 4, true));
}

void play_draw_pie(PlusPlayer& p, const Record& r) {
    // DrawPie and DrawArc share this function: both keep the pen in the flags, the angles at 0 and
    // 4 and the box at 8. Only the record type decides whether the radii close the shape.
    if (holds_shape_rect(r, 8)) stroke(p, r, pie_path(r, 0, r.type == kDrawPie));
}

void play_fill_path(PlusPlayer& p, const Record& r) {
    if (const Path* path = p.need<Path>(r.object_id())) fill(p, r, path->path);
}

void play_draw_path(PlusPlayer& p, const Record& r) {
    const Path* path = p.need<Path>(r.object_id());
    // DrawPath keeps its pen id in the data, not the flags. Both lookups run before the test, so a
    // missing path and a missing pen each mark the comment undrawn.
    const Pen* pen = p.need<Pen>(r.u32(0));
    if (path != nullptr && pen != nullptr) p.draw(path->path, nullptr, pen);
}

void play_fill_region(PlusPlayer& p, const Record& r) {
    const Region* region = p.need<Region>(r.object_id());
    const std::optional<Brush> brush = p.brush_of(r, 0);
    if (region == nullptr || !brush) return;
    if (!region->infinite) {
        p.draw(region->path, &*brush, nullptr);
        return;
    }
    // An infinite region has no shape in world units, so the whole target rectangle is filled
    // directly in target units. normalized() covers a target whose edges come in reverse order.
    const Rect& t = p.gdi_.target_;
    QPainterPath everything;
    everything.addRect(QRectF(QPointF(t.left, t.top), QPointF(t.right, t.bottom)).normalized());
    p.fill_target(everything, *brush);
}

void play_fill_closed_curve(PlusPlayer& p, const Record& r) {
    // FillClosedCurve has the brush at 0, the tension at 4, the count at 8 and the points from 12.
    // The W flag picks winding fill; otherwise the fill is odd-even.
    const auto points = points_at(r, 12, r.u32(8));
    if (!points) return;
    QPainterPath path = curve_path(*points, r.f32(4), true);
    path.setFillRule(r.has(kFlagClosedOrWinding) ? Qt::WindingFill : Qt::OddEvenFill);
    fill(p, r, path);
}

void play_draw_closed_curve(PlusPlayer& p, const Record& r) {
    // DrawClosedCurve has the tension at 0, the count at 4 and the points from 8, with the pen in
    // the flags.
    if (const auto points = points_at(r, 8, r.u32(4))) stroke(p, r, curve_path(*points, r.f32(0), true));
}

void play_draw_curve(PlusPlayer& p, const Record& r) {
    // Tension, the first segment drawn, how many, then the points.
    const auto points = read_points(r.data, 16, r.u32(12), r.has(kFlagCompressed), false);
    const uint64_t first = r.u32(4), segments = r.u32(8);
    // n points make n-1 segments, so the segments asked for must end by segment n-2. With 5 points
    // and first 1, 3 segments pass (1+3 <= 4) but 4 do not.
    if (!points || points->size() < 2 || segments == 0 || first + segments > points->size() - 1) return;
    // The whole curve shapes the part drawn: a move, then three elements
    // per segment.
    const QPainterPath whole = curve_path(*points, r.f32(0), false);
    // Segment k of the whole curve is elements 3k+1 to 3k+3 after the move at element 0, and it
    // starts at element 3k. For first 1, the part starts at element 3 and its first cubic uses
    // elements 4, 5 and 6.
    const auto element = [&](uint64_t i) { return QPointF(whole.elementAt(static_cast<int>(i))); };
    QPainterPath part(element(3 * first));
    for (uint64_t k = first; k < first + segments; ++k)
        part.cubicTo(element(3 * k + 1), element(3 * k + 2), element(3 * k + 3));
    stroke(p, r, part);
}

void play_draw_beziers(PlusPlayer& p, const Record& r) {
    const auto points = points_at(r, 4, r.u32(0));
    if (!points || points->empty()) return;
    QPainterPath path((*points)[0]);
    // The first point starts the curve, and each following three points give two control points
    // and an end point. One or two leftover points are ignored; 6 points draw one curve and drop
    // the last two.
    for (std::size_t i = 1; i + 2 < points->size(); i += 3) path.cubicTo((*points)[i], (*points)[i + 1], (*points)[i + 2]);
    stroke(p, r, path);
}

// min_data covers each type's fixed fields before its counted points, rectangles or boxes; the
// play functions check those themselves. DrawArc reuses play_draw_pie, which tells the two apart
// by type.
constexpr std::array kShapeRules{
    Rule{kFillRects, 8, play_fill_rects},
    Rule{kDrawRects, 4, play_draw_rects},
    Rule{kFillPolygon, 8, play_fill_polygon},
    Rule{kDrawLines, 4, play_draw_lines},
    Rule{kFillEllipse, 4, play_fill_ellipse},
    Rule{kDrawEllipse, 0, play_draw_ellipse},
    Rule{kFillPie, 12, play_fill_pie},
    Rule{kDrawPie, 8, play_draw_pie},
    Rule{kDrawArc, 8, play_draw_pie},
    Rule{kFillRegion, 4, play_fill_region},
    Rule{kFillPath, 4, play_fill_path},
    Rule{kDrawPath, 4, play_draw_path},
    Rule{kFillClosedCurve, 12, play_fill_closed_curve},
    Rule{kDrawClosedCurve, 8, play_draw_closed_curve},
    Rule{kDrawCurve, 16, play_draw_curve},
    Rule{kDrawBeziers, 4, play_draw_beziers},
};

}  // namespace

// The span points at a table with static storage, so it stays valid for the whole program.
std::span<const Rule> shape_rules() { return kShapeRules; }

}  // namespace quelix::emf::plus
