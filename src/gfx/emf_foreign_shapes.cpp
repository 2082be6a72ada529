// Shapes in metafiles of other programs: polylines, polygons and
// poly-polygons (32- and 16-bit points), Bézier curves, rectangles, round
// rectangles, ellipses, arcs, pies and chords, paths and gradient fills.
// Curves are flattened on the target, so any world transform draws them
// right; gradients are drawn as bands of solid colour.
#include "gfx/emf_play_state.h"
#include "gfx/emf_records.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quelix::emf {
namespace {

// Poly records: bounds, point count, points; poly-poly records: bounds,
// figure count, point count, the figures' point counts, points.
constexpr uint32_t kPolyCount = 24;
constexpr uint32_t kPolyPointsOffset = 28;
constexpr uint32_t kPolyPolyFigures = 24, kPolyPolyPoints = 28;
constexpr uint32_t kPolyPolyCountsOffset = 32;
// The records of one value or box: it is their first field.
constexpr uint32_t kValue = kFirstField;
// EMR_ROUNDRECT: box, corner size. EMR_ARC, CHORD, PIE, ARCTO: box, start, end.
constexpr uint32_t kRoundCorner = 24, kArcStart = 24, kArcEnd = 32;
// EMR_ANGLEARC: centre, radius, start and sweep angles.
constexpr uint32_t kAngleArcRadius = 16, kAngleArcStart = 20, kAngleArcSweep = 24;
// Curves are cut into pieces about this many target units long.
constexpr double kFlatStep = 3.0;
constexpr int kMaxPieces = 512;

uint32_t point_size(bool small) { return small ? 4 : 8; }

// Relies on the 16-bit point types lying in the range kPolyBezier16 to kPolyPolygon16; any type in
// that range reads 4-byte points, every other type reads 8-byte points.
bool is_small(uint32_t type) { return type >= kPolyBezier16 && type <= kPolyPolygon16; }

// A 16-bit point is two i16 values at offset and offset + 2; a 32-bit point is two i32 values at
// offset and offset + 4, both widened to double.
PointF point_at(const RecordView& r, uint64_t offset, bool small) {
    if (small) return {static_cast<double>(r.i16(offset)), static_cast<double>(r.i16(offset + 2))};
    return {static_cast<double>(r.i32(offset)), static_cast<double>(r.i32(offset + 4))};
}

// The count is widened to 64 bits, so count times point size cannot wrap. For example, three
// 16-bit points need 12 bytes from offset 28.
bool check_poly(const RecordView& r, const EmfHeader&) {
    return r.holds(kPolyPointsOffset, uint64_t{r.u32(kPolyCount)} * point_size(is_small(r.type)));
}

// The counts array and every declared point must fit in the record. The figures' counts must also
// add up to no more than the declared total, so play_poly_poly, reading figure by figure, stays
// inside the bytes checked here.
bool check_poly_poly(const RecordView& r, const EmfHeader&) {
    const uint64_t figures = r.u32(kPolyPolyFigures), points = r.u32(kPolyPolyPoints);
    if (!r.holds(kPolyPolyCountsOffset, figures * 4 + points * point_size(is_small(r.type)))) return false;
    uint64_t total = 0;
    // Reading each count is within bounds because the holds check above already covered figures *
    // 4 bytes from offset 32.
    for (uint64_t i = 0; i < figures; ++i) total += r.u32(kPolyPolyCountsOffset + 4 * i);
    return total <= points;
}

// The record's points, mapped onto the target.
std::vector<PointF> mapped_points(Player& p, const RecordView& r, uint64_t offset, uint64_t count) {
    // Each point is read in logical units and mapped through map_f, so the result is in target
    // units under the current transform.
    const bool small = is_small(r.type);
    std::vector<PointF> out;
    out.reserve(count);
    for (uint64_t i = 0; i < count; ++i) out.push_back(p.map_f(point_at(r, offset + i * point_size(small), small)));
    return out;
}

// Unmapped, because the current position is kept in logical units and mapped again only when it is
// used.
PointF logical_point(const RecordView& r, uint64_t offset, uint64_t index) {
    const bool small = is_small(r.type);
    return point_at(r, offset + index * point_size(small), small);
}

// The + 1 gives even a zero length one piece. A length of 30 gives 30 / 3 + 1 = 11 pieces; any
// length of 1533 or more is capped at 512.
int pieces_for(double length) {
    const double pieces = length / kFlatStep + 1;
    return pieces < kMaxPieces ? std::max(1, static_cast<int>(pieces)) : kMaxPieces;  // NaN too: the most
}

double distance(PointF a, PointF b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Appends the cubic from the last point of `out` through c1, c2 to end.
void add_bezier(std::vector<PointF>& out, PointF c1, PointF c2, PointF end) {
    // `out` must not be empty. bezier_path seeds it with the start point before the first call.
    const PointF start = out.back();
    // The control polygon is at least as long as the curve, so pieces come out about 3 target
    // units long or shorter.
    const int n = pieces_for(distance(start, c1) + distance(c1, c2) + distance(c2, end));
    // i starts at 1, so the start point already in `out` is not added twice. At i == n, s is 0 and
    // the point is exactly `end`.
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / n, s = 1 - t;
        out.push_back({s * s * s * start.x + 3 * s * s * t * c1.x + 3 * s * t * t * c2.x + t * t * t * end.x,
                       s * s * s * start.y + 3 * s * s * t * c1.y + 3 * s * t * t * c2.y + t * t * t * end.y});
    }
}

// Adds a finished figure to the path being built, or draws it.
void put_figure(Player& p, std::vector<PointF> points, bool closed) {
    // Inside a path, the figure waits in path_ for a later fill or stroke record. Outside one, it
    // is drawn at once, filled only when closed and always outlined.
    if (p.in_path_) {
        p.path_.push_back({std::move(points), closed});
        return;
    }
    draw_figures(p, {{std::move(points), closed}}, closed, true);
}

// Continues from the current position: the path's open figure, or lines
// drawn from the context's current position.
void continue_figure(Player& p, const std::vector<PointF>& points, PointF last_logical) {
    if (p.in_path_) {
        // A new open figure is started at the mapped current position when there is none to extend
        // or the last one is closed, so the added points join on from where drawing stood.
        if (p.path_.empty() || p.path_.back().closed) p.path_.push_back({{p.map_f(p.state_.position)}, false});
        p.path_.back().points.insert(p.path_.back().points.end(), points.begin(), points.end());
    } else {
        // Outside a path, each point becomes a line from the context's own current position, so
        // the first line starts wherever that position was.
        for (const PointF& q : points) p.dc_.line_to(to_point(q));
    }
    // The position is stored in logical units, so a later record maps it under whatever transform
    // is then in force.
    p.state_.position = last_logical;
}

void play_polyline(Player& p, const RecordView& r) {
    const bool closed = r.type == kPolygon || r.type == kPolygon16;
    put_figure(p, mapped_points(p, r, kPolyPointsOffset, r.u32(kPolyCount)), closed);
}

void play_polyline_to(Player& p, const RecordView& r) {
    const uint32_t count = r.u32(kPolyCount);
    // Without this return, count - 1 below would wrap to 4294967295 for an empty record.
    if (count == 0) return;
    continue_figure(p, mapped_points(p, r, kPolyPointsOffset, count), logical_point(r, kPolyPointsOffset, count - 1));
}

// Bézier points after the start: three per curve; a trailing partial
// triple is left out.
std::vector<PointF> bezier_path(const std::vector<PointF>& start_and_controls) {
    // front() needs at least one point; play_poly_bezier returns early on an empty record, and
    // play_poly_bezier_to always puts the current position first.
    std::vector<PointF> out{start_and_controls.front()};
    // With 7 points, curves start at indices 1 and 4. With 6 points, only index 1 is used and the
    // last two points are dropped.
    for (std::size_t i = 1; i + 2 < start_and_controls.size(); i += 3)
        add_bezier(out, start_and_controls[i], start_and_controls[i + 1], start_and_controls[i + 2]);
    return out;
}

void play_poly_bezier(Player& p, const RecordView& r) {
    const std::vector<PointF> points = mapped_points(p, r, kPolyPointsOffset, r.u32(kPolyCount));
    // Guards bezier_path's front() on a zero count.
    if (points.empty()) return;
    put_figure(p, bezier_path(points), false);
}

void play_poly_bezier_to(Player& p, const RecordView& r) {
    // The count is rounded down to whole triples, for example 7 to 6. A result of 0 returns below,
    // which also keeps count - 1 from wrapping.
    const uint32_t count = r.u32(kPolyCount) - r.u32(kPolyCount) % 3;
    if (count == 0) return;
    // The current position, mapped, starts the first curve.
    std::vector<PointF> points{p.map_f(p.state_.position)};
    const std::vector<PointF> controls = mapped_points(p, r, kPolyPointsOffset, count);
    points.insert(points.end(), controls.begin(), controls.end());
    std::vector<PointF> curve = bezier_path(points);
    // The start point is dropped because continue_figure itself starts from the current position,
    // either by pushing it into a new path figure or through the context's line_to.
    curve.erase(curve.begin());
    // The last point of the last whole triple is the curve's end, and it becomes the new current
    // position.
    continue_figure(p, curve, logical_point(r, kPolyPointsOffset, count - 1));
}

void play_poly_poly(Player& p, const RecordView& r) {
    const bool closed = r.type == kPolyPolygon || r.type == kPolyPolygon16;
    const uint32_t figures = r.u32(kPolyPolyFigures);
    // The points begin right after the figures' 4-byte counts; `offset` then steps over each
    // figure's points in turn.
    uint64_t offset = kPolyPolyCountsOffset + uint64_t{figures} * 4;
    std::vector<Player::Figure> shapes;
    for (uint32_t i = 0; i < figures; ++i) {
        const uint32_t count = r.u32(kPolyPolyCountsOffset + 4 * i);
        shapes.push_back({mapped_points(p, r, offset, count), closed});
        offset += uint64_t{count} * point_size(is_small(r.type));
    }
    // All figures go into the path together, so a later close-figure record closes only the last
    // one.
    if (p.in_path_) {
        p.path_.insert(p.path_.end(), shapes.begin(), shapes.end());
        return;
    }
    draw_figures(p, shapes, closed, true);
}

// --- Ellipses and arcs, flattened in logical units and mapped. ---

struct Ellipse {
    // Centre and radii in logical units.
    double cx, cy, rx, ry;
};

Ellipse ellipse_of(const Rect& box) {
    // Doubles keep the sums from overflowing, and the absolute values let a box given
    // right-to-left or bottom-to-top work. The box (0, 0, 10, 20) gives centre (5, 10) and radii 5
    // and 10.
    return {(static_cast<double>(box.left) + box.right) / 2, (static_cast<double>(box.top) + box.bottom) / 2,
            std::abs(static_cast<double>(box.right) - box.left) / 2, std::abs(static_cast<double>(box.bottom) - box.top) / 2};
}

// Angle of a point around the ellipse's centre, counter-clockwise with y down.
double angle_of(const Ellipse& e, PointF q) {
    // y is negated because logical y grows downward. Dividing by the radii makes this the
    // ellipse's parametric angle, not the geometric one; 1e-9 avoids dividing by zero for a flat
    // box.
    return std::atan2(-(q.y - e.cy) / std::max(e.ry, 1e-9), (q.x - e.cx) / std::max(e.rx, 1e-9));
}

// The inverse of angle_of: angle 0 is (cx + rx, cy) and pi / 2 is the top point (cx, cy - ry).
PointF on_ellipse(const Ellipse& e, double angle) { return {e.cx + e.rx * std::cos(angle), e.cy - e.ry * std::sin(angle)}; }

// Whether increasing angles run counter-clockwise as seen on the target.
bool angles_run_counter_clockwise(const Player& p) {
    const PointF o = p.map_f({0, 0}), x = p.map_f({1, 0}), y = p.map_f({0, 1});
    // This is the sign of the cross product of the mapped unit axes. The identity map gives 1 * 1
    // - 0 = 1, so true; a map that flips one axis gives a negative value and false.
    return (x.x - o.x) * (y.y - o.y) - (x.y - o.y) * (y.x - o.x) >= 0;
}

// Mapped points of the arc from the ray through `from` to the ray through
// `to`, in the arc direction; equal rays give the whole ellipse.
std::vector<PointF> arc_points(const Player& p, const Rect& box, PointF from, PointF to) {
    const Ellipse e = ellipse_of(box);
    const double a0 = angle_of(e, from);
    double sweep = angle_of(e, to) - a0;
    // GDI's arc direction is taken as seen on the target, so a mirroring transform reverses which
    // way the angles must run.
    const bool counter_clockwise = angles_run_counter_clockwise(p) != p.state_.clockwise;
    if (!counter_clockwise) sweep = -sweep;
    while (sweep <= 0) sweep += 2 * std::numbers::pi;
    while (sweep > 2 * std::numbers::pi) sweep -= 2 * std::numbers::pi;
    // The larger scaled radius times the sweep bounds the arc's length in target units, and so
    // sets the piece count.
    const double radius = std::max(e.rx * p.scale_x(), e.ry * p.scale_y());
    const int n = pieces_for(radius * sweep);
    std::vector<PointF> out;
    // n + 1 points, so both the start and the end of the arc are included.
    for (int i = 0; i <= n; ++i) {
        const double a = a0 + (counter_clockwise ? 1 : -1) * sweep * i / n;
        out.push_back(p.map_f(on_ellipse(e, a)));
    }
    return out;
}

PointF as_f(Point q) { return {static_cast<double>(q.x), static_cast<double>(q.y)}; }

void play_ellipse(Player& p, const RecordView& r) {
    const Rect box = r.rect(kValue);
    // Without a path and with an axis-aligned mapping, the context can draw the ellipse itself
    // from the mapped box. Otherwise it is flattened, which keeps rotation and shear right.
    if (!p.in_path_ && p.axis_aligned()) {
        p.dc_.ellipse(p.map(box));
        return;
    }
    const Ellipse e = ellipse_of(box);
    std::vector<PointF> points = arc_points(p, box, on_ellipse(e, 0), on_ellipse(e, 0));
    // A full sweep ends on its start point, and the closed figure already joins back to it.
    points.pop_back();
    put_figure(p, std::move(points), true);
}

void play_rectangle(Player& p, const RecordView& r) {
    const Rect b = r.rect(kValue);
    // All four corners are mapped separately, so a rotated or sheared transform gives a true
    // parallelogram.
    std::vector<PointF> corners{p.map_f(as_f({b.left, b.top})), p.map_f(as_f({b.right, b.top})),
                                p.map_f(as_f({b.right, b.bottom})), p.map_f(as_f({b.left, b.bottom}))};
    put_figure(p, std::move(corners), true);
}

void play_round_rect(Player& p, const RecordView& r) {
    // Inside GDI's coordinate range first, so the corner sums cannot overflow.
    const auto limit = [&](std::size_t offset) { return round_coordinate(r.i32(offset)); };
    const Rect b{limit(kValue), limit(kValue + 4), limit(kValue + 8), limit(kValue + 12)};
    const int32_t l = std::min(b.left, b.right), t = std::min(b.top, b.bottom);
    const int32_t rt = std::max(b.left, b.right), bt = std::max(b.top, b.bottom);
    // Corner sizes are made positive and clamped to the box's width and height, so opposite
    // quarter arcs cannot cross.
    const int32_t w = std::min(std::abs(limit(kRoundCorner)), rt - l);
    const int32_t h = std::min(std::abs(limit(kRoundCorner + 4)), bt - t);
    // Quarter arcs counter-clockwise from the top right corner.
    const Rect corners[] = {{rt - w, t, rt, t + h}, {l, t, l + w, t + h}, {l, bt - h, l + w, bt}, {rt - w, bt - h, rt, bt}};
    const bool saved_direction = p.state_.clockwise;
    // Setting the direction to the opposite of the mapping's orientation makes arc_points always
    // run angles upward. The quarters then go top right, top left, bottom left, bottom right, and
    // the straight sides come from joining their ends.
    p.state_.clockwise = !angles_run_counter_clockwise(p);
    std::vector<PointF> points;
    for (int i = 0; i < 4; ++i) {
        const Ellipse e = ellipse_of(corners[i]);
        const double a = i * std::numbers::pi / 2;
        const std::vector<PointF> quarter =
            arc_points(p, corners[i], on_ellipse(e, a), on_ellipse(e, a + std::numbers::pi / 2));
        points.insert(points.end(), quarter.begin(), quarter.end());
    }
    // The arc direction is record-level state, so it is put back before anything else can see it.
    p.state_.clockwise = saved_direction;
    put_figure(p, std::move(points), true);
}

void play_arc_shape(Player& p, const RecordView& r) {
    const Rect box = r.rect(kValue);
    const PointF from = as_f(r.point(kArcStart)), to = as_f(r.point(kArcEnd));
    // Only a plain arc outside a path and under an axis-aligned mapping uses the context's own
    // arc; chords, pies and ArcTo are always flattened.
    if (r.type == kArc && !p.in_path_ && p.axis_aligned()) {
        p.dc_.arc(p.map(box), p.map(r.point(kArcStart)), p.map(r.point(kArcEnd)));
        return;
    }
    std::vector<PointF> points = arc_points(p, box, from, to);
    if (r.type == kArc) {
        put_figure(p, std::move(points), false);
    } else if (r.type == kChord) {
        // A closed figure joins the arc's ends with a straight line, which is the chord.
        put_figure(p, std::move(points), true);
    } else if (r.type == kPie) {
        // The centre goes first, so the closed figure runs from the centre along the arc and back.
        points.insert(points.begin(), p.map_f({ellipse_of(box).cx, ellipse_of(box).cy}));
        put_figure(p, std::move(points), true);
    } else {  // ArcTo: a line to the arc's start, the arc, and the end becomes current.
        const Ellipse e = ellipse_of(box);
        // The new position is where the end ray meets the ellipse, not the end point given in the
        // record.
        const PointF end = on_ellipse(e, angle_of(e, to));
        // continue_figure draws a line from the current position to the arc's first point before
        // the arc.
        continue_figure(p, points, end);
    }
}

void play_angle_arc(Player& p, const RecordView& r) {
    const PointF centre = as_f(r.point(kValue));
    // The radius is unsigned, and the angles are degrees as floats, converted to radians below.
    const double radius = r.u32(kAngleArcRadius);
    const double start = r.f32(kAngleArcStart) * std::numbers::pi / 180;
    const double sweep = r.f32(kAngleArcSweep) * std::numbers::pi / 180;
    const Ellipse e{centre.x, centre.y, radius, radius};
    // The sign of the sweep alone sets the direction; the arc direction state is not consulted.
    // abs keeps the piece count positive for a negative sweep.
    const int n = pieces_for(radius * std::max(p.scale_x(), p.scale_y()) * std::abs(sweep));
    std::vector<PointF> points;
    for (int i = 0; i <= n; ++i) points.push_back(p.map_f(on_ellipse(e, start + sweep * i / n)));
    // As with ArcTo, a line joins the current position to the arc's start, and the arc's end
    // becomes the position.
    continue_figure(p, points, on_ellipse(e, start + sweep));
}

void play_poly_fill_mode(Player& p, const RecordView& r) {
    const uint32_t mode = r.u32(kValue);
    // Other values leave both the stored mode and the context unchanged.
    if (mode != 1 && mode != 2) return;
    p.state_.fill_mode = static_cast<PolyFillMode>(mode);
    p.dc_.set_poly_fill_mode(p.state_.fill_mode);
}

void play_rop2(Player& p, const RecordView& r) {
    const uint32_t mode = r.u32(kValue);
    // Values outside the raster-operation range are ignored, keeping the stored value and the
    // context in step.
    if (mode < kRop2Black || mode > kRop2White) return;
    p.state_.rop2 = mode;
    p.dc_.set_rop2(mode);
}

// 2 selects clockwise; any other value selects counter-clockwise.
void play_arc_direction(Player& p, const RecordView& r) { p.state_.clockwise = r.u32(kValue) == 2; }

// --- Paths. ---

void play_begin_path(Player& p, const RecordView&) {
    p.in_path_ = true;
    // A new path discards whatever figures an earlier unused path left.
    p.path_.clear();
}

// The figures stay in path_ for a later fill or stroke record.
void play_end_path(Player& p, const RecordView&) { p.in_path_ = false; }

void play_abort_path(Player& p, const RecordView&) {
    p.in_path_ = false;
    p.path_.clear();
}

void play_close_figure(Player& p, const RecordView&) {
    // Outside a path, or with no figure yet, there is nothing to close.
    if (p.in_path_ && !p.path_.empty()) p.path_.back().closed = true;
}

void play_path_drawing(Player& p, const RecordView& r) {
    // FillPath fills only, StrokePath outlines only, and StrokeAndFillPath does both.
    const bool fill = r.type != kStrokePath;
    const bool outline = r.type != kFillPath;
    p.in_path_ = false;
    draw_figures(p, p.path_, fill, outline);
    // The path is used once; a second fill record finds it empty.
    p.path_.clear();
}

// [MS-EMF] 2.3.5.12 EMR_GRADIENTFILL: vertex and object counts, the mode,
// then TriVertex entries (x, y, 16-bit red, green, blue, alpha) and the
// rectangles (two vertex numbers) or triangles (three).
constexpr uint32_t kGradientVertexCount = 24, kGradientObjectCount = 28, kGradientMode = 32;
constexpr uint32_t kGradientVertices = 36;
constexpr uint32_t kTriVertexSize = 16;
// The 16-bit channels sit at these offsets inside each 16-byte vertex.
constexpr uint32_t kVertexRed = 8, kVertexGreen = 10, kVertexBlue = 12;
constexpr uint32_t kGradientRectH = 0, kGradientRectV = 1, kGradientTriangle = 2;
// Bands per rectangle and steps per triangle side: enough for a smooth look,
// few enough that a record's cost stays a small multiple of its size.
constexpr int kMaxBands = 64;
// With at most 8 steps a side, a triangle becomes at most 8 * 8 = 64 small triangles.
constexpr int kMaxTriangleSteps = 8;

struct Vertex {
    PointF at;  // target units
    // Channels 0 to 255, taken from the high byte of each 16-bit value.
    double r, g, b;
};

// A triangle is three u32 vertex numbers; a rectangle is two.
uint32_t gradient_object_size(uint32_t mode) { return mode == kGradientTriangle ? 12 : 8; }

bool check_gradient_fill(const RecordView& r, const EmfHeader&) {
    const uint64_t vertices = r.u32(kGradientVertexCount), objects = r.u32(kGradientObjectCount);
    const uint32_t mode = r.u32(kGradientMode);
    // Limiting the mode first keeps the object size known. The 64-bit products keep the size check
    // from wrapping.
    return mode <= kGradientTriangle &&
           r.holds(kGradientVertices, vertices * kTriVertexSize + objects * gradient_object_size(mode));
}

Vertex gradient_vertex(Player& p, const RecordView& r, uint32_t index) {
    const uint64_t at = kGradientVertices + uint64_t{index} * kTriVertexSize;
    // Little-endian storage puts the high byte at offset + 1, so 0xFF00 reads as 255.
    const auto channel = [&](uint64_t offset) { return static_cast<double>(r.u8(at + offset + 1)); };  // high byte
    return {p.map_f({static_cast<double>(r.i32(at)), static_cast<double>(r.i32(at + 4))}), channel(kVertexRed),
            channel(kVertexGreen), channel(kVertexBlue)};
}

Colour mix(const Vertex& a, double ta, const Vertex& b, double tb, const Vertex& c, double tc) {
    // Weights are expected to add up to 1. Rounding and then clamping keeps each channel in 0..255
    // despite float error.
    const auto channel = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    return {channel(a.r * ta + b.r * tb + c.r * tc), channel(a.g * ta + b.g * tb + c.g * tc),
            channel(a.b * ta + b.b * tb + c.b * tc)};
}

// One solid polygon in target units, without an outline, leaving the
// selected pen and brush as they were.
void fill_solid(Player& p, std::span<const PointF> corners, Colour colour) {
    std::vector<Point> points;
    for (const PointF& c : corners) points.push_back(to_point(c));
    const uint32_t count = static_cast<uint32_t>(points.size());
    // A fresh brush for each piece, because every piece has its own colour.
    const ObjectId brush = p.dc_.create_brush(colour);
    const ObjectId old_brush = p.dc_.select_object(brush);
    // The null pen keeps neighbouring pieces from showing outlines between them.
    const ObjectId old_pen = p.dc_.select_object(stock_object(StockObject::null_pen));
    // One figure whose size is the corner count.
    p.dc_.poly_polygon(points, std::span(&count, 1));
    p.dc_.select_object(old_pen);
    p.dc_.select_object(old_brush);
    // The brush is deleted only after the old brush is selected again, so it is no longer in use.
    p.dc_.delete_object(brush);
}

// A rectangle from the corner of `a` to that of `b` on the target, its
// colour running from a's to b's across (horizontal) or down (vertical).
void fill_gradient_rect(Player& p, const Vertex& a, const Vertex& b, bool horizontal) {
    const double length = horizontal ? std::abs(b.at.x - a.at.x) : std::abs(b.at.y - a.at.y);
    // About one band per 2 target units, from 1 to 64. A length of 40 gives 21 bands; 500 gives
    // 64.
    const int bands = std::clamp(static_cast<int>(length / 2) + 1, 1, kMaxBands);
    for (int i = 0; i < bands; ++i) {
        const double t0 = static_cast<double>(i) / bands, t1 = static_cast<double>(i + 1) / bands;
        const double x0 = horizontal ? a.at.x + (b.at.x - a.at.x) * t0 : a.at.x;
        // A vertical gradient spans the full width in every band; only y is cut.
        const double x1 = horizontal ? a.at.x + (b.at.x - a.at.x) * t1 : b.at.x;
        const double y0 = horizontal ? a.at.y : a.at.y + (b.at.y - a.at.y) * t0;
        const double y1 = horizontal ? b.at.y : a.at.y + (b.at.y - a.at.y) * t1;
        const PointF band[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        // Each band takes the colour at its middle; the third vertex has weight 0.
        const double t = (t0 + t1) / 2;
        fill_solid(p, band, mix(a, 1 - t, b, t, b, 0));
    }
}

// A triangle cut into small ones, each in the colour at its centre.
void fill_gradient_triangle(Player& p, const Vertex& a, const Vertex& b, const Vertex& c) {
    const double longest = std::max({distance(a.at, b.at), distance(b.at, c.at), distance(c.at, a.at)});
    // About one step per 8 target units of the longest side.
    const int n = std::clamp(static_cast<int>(longest / 8) + 1, 1, kMaxTriangleSteps);
    // (i, j) are grid coordinates along a to b and a to c; i + j <= n stays inside the triangle.
    const auto at = [&](double i, double j) {
        return PointF{a.at.x + (b.at.x - a.at.x) * i / n + (c.at.x - a.at.x) * j / n,
                      a.at.y + (b.at.y - a.at.y) * i / n + (c.at.y - a.at.y) * j / n};
    };
    const auto colour = [&](double i, double j) { return mix(a, 1 - (i + j) / n, b, i / n, c, j / n); };
    for (int i = 0; i < n; ++i)
        for (int j = 0; i + j < n; ++j) {
            const PointF up[] = {at(i, j), at(i + 1, j), at(i, j + 1)};
            // An upward piece takes the colour at its centroid. With n = 2 there are three upward
            // pieces and one downward piece.
            fill_solid(p, up, colour(i + 1.0 / 3, j + 1.0 / 3));
            // The downward pieces fill the gaps between upward ones and exist only away from the
            // far edge.
            if (i + j + 1 < n) {
                const PointF down[] = {at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
                fill_solid(p, down, colour(i + 2.0 / 3, j + 2.0 / 3));
            }
        }
}

void play_gradient_fill(Player& p, const RecordView& r) {
    const uint32_t vertices = r.u32(kGradientVertexCount), objects = r.u32(kGradientObjectCount);
    const uint32_t mode = r.u32(kGradientMode);
    // The objects follow all vertices.
    const uint64_t at = kGradientVertices + uint64_t{vertices} * kTriVertexSize;
    for (uint32_t k = 0; k < objects; ++k) {
        const uint64_t object = at + uint64_t{k} * gradient_object_size(mode);
        const uint32_t i = r.u32(object), j = r.u32(object + 4);
        if (mode == kGradientTriangle) {
            const uint32_t l = r.u32(object + 8);
            // Objects naming a vertex number beyond the count are skipped, and the others are
            // still drawn.
            if (i < vertices && j < vertices && l < vertices)
                fill_gradient_triangle(p, gradient_vertex(p, r, i), gradient_vertex(p, r, j), gradient_vertex(p, r, l));
        } else if (i < vertices && j < vertices) {
            // Mode 0 runs across, mode 1 runs down.
            fill_gradient_rect(p, gradient_vertex(p, r, i), gradient_vertex(p, r, j), mode == kGradientRectH);
        }
    }
}

// Each size covers every fixed field its player reads, for example 40 for an arc: 8 bytes before
// the box, a 16-byte box and two 8-byte points. Rules with nullptr have no field beyond that size
// to check.
constexpr std::array kShapeRules{
    RecordRule{kPolyBezier, 28, check_poly, play_poly_bezier},
    RecordRule{kPolygon, 28, check_poly, play_polyline},
    RecordRule{kPolyline, 28, check_poly, play_polyline},
    RecordRule{kPolyBezierTo, 28, check_poly, play_poly_bezier_to},
    RecordRule{kPolylineTo, 28, check_poly, play_polyline_to},
    RecordRule{kPolyPolyline, 32, check_poly_poly, play_poly_poly},
    RecordRule{kPolyPolygon, 32, check_poly_poly, play_poly_poly},
    RecordRule{kPolyBezier16, 28, check_poly, play_poly_bezier},
    RecordRule{kPolygon16, 28, check_poly, play_polyline},
    RecordRule{kPolyline16, 28, check_poly, play_polyline},
    RecordRule{kPolyBezierTo16, 28, check_poly, play_poly_bezier_to},
    RecordRule{kPolylineTo16, 28, check_poly, play_polyline_to},
    RecordRule{kPolyPolyline16, 32, check_poly_poly, play_poly_poly},
    RecordRule{kPolyPolygon16, 32, check_poly_poly, play_poly_poly},
    RecordRule{kEllipse, 24, nullptr, play_ellipse},
    RecordRule{kRectangle, 24, nullptr, play_rectangle},
    RecordRule{kRoundRect, 32, nullptr, play_round_rect},
    RecordRule{kArc, 40, nullptr, play_arc_shape},
    RecordRule{kChord, 40, nullptr, play_arc_shape},
    RecordRule{kPie, 40, nullptr, play_arc_shape},
    RecordRule{kArcTo, 40, nullptr, play_arc_shape},
    RecordRule{kAngleArc, 28, nullptr, play_angle_arc},
    RecordRule{kSetPolyFillMode, 12, nullptr, play_poly_fill_mode},
    RecordRule{kSetROP2, 12, nullptr, play_rop2},
    RecordRule{kSetArcDirection, 12, nullptr, play_arc_direction},
    RecordRule{kBeginPath, 8, nullptr, play_begin_path},
    RecordRule{kEndPath, 8, nullptr, play_end_path},
    RecordRule{kAbortPath, 8, nullptr, play_abort_path},
    RecordRule{kCloseFigure, 8, nullptr, play_close_figure},
    RecordRule{kFillPath, 8, nullptr, play_path_drawing},
    RecordRule{kStrokePath, 8, nullptr, play_path_drawing},
    RecordRule{kStrokeAndFillPath, 8, nullptr, play_path_drawing},
    RecordRule{kGradientFill, 36, check_gradient_fill, play_gradient_fill},
};

}  // namespace

// Hands the table out, to be looked up by record type.
std::span<const RecordRule> shape_record_rules() { return kShapeRules; }

}  // namespace quelix::emf
