/*
 * Plays the EMF+ records carried in a GDI comment onto the GDI player's DrawContext, keeping EMF+
 * state (world transform, page unit and scale, clip) apart from the GDI state. A table maps each
 * record type to its minimum data size and handler; play walks the records, sends object records
 * to play_object, which reassembles objects split over several records, and sends the rest through
 * the table. Shapes are mapped by to_target, which chains world, page and device transforms, then
 * filled or stroked with temporarily selected GDI brushes and pens after the EMF+ clip is handed
 * to the GDI player. After each comment, GDI drawing resumes with its own clip when the last
 * record was GetDC or a handler set undrawn_.
 */
#include "gfx/emf_plus_player.h"

#include "gfx/emf_player.h"

#include <QPolygonF>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace quelix::emf::plus {
namespace {

// Saved states and containers kept at most; a file that nests deeper loses
// the oldest.
constexpr std::size_t kMaxSaved = 1024;
// Image bytes drawn at most: this many times the file, and a floor for
// small files that draw one large image a few times.
constexpr uint64_t kImageBytesPerFileByte = 16;
// 256u << 20 is 256 MiB. Through the max in the constructor, a 1 MiB file gets max(256 MiB, 16
// MiB) = 256 MiB, and a 100 MiB file gets 1600 MiB.
constexpr uint64_t kImageBytesFloor = 256u << 20;

// Every rule by record type.
class RuleTable {
public:
    // Each rule is stored at its type minus kFirstType. A type listed in two tables keeps the
    // later one, and types with no rule stay null from the value-initialised array.
    RuleTable() {
        for (const auto tables = {state_rules(), shape_rules(), text_rules(), image_rules()};
             const std::span<const Rule> table : tables)
            for (const Rule& rule : table) rules_[rule.type - kFirstType] = &rule;
    }
    // Null both for types outside the range and for types in range with no rule.
    const Rule* find(uint16_t type) const {
        return type >= kFirstType && type <= kLastType ? rules_[type - kFirstType] : nullptr;
    }

private:
    std::array<const Rule*, kLastType - kFirstType + 1> rules_{};
};

// Built once, on first use, by the function-local static.
const RuleTable& rule_table() {
    static const RuleTable table;
    return table;
}

// Only the six affine terms are checked.
bool finite(const QTransform& t) {
    return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) && std::isfinite(t.m22()) &&
           std::isfinite(t.dx()) && std::isfinite(t.dy());
}

// Whether the record's `count` numbers from `offset` on are all finite:
// transforms with others are refused.
bool finite_numbers(const Record& r, uint64_t offset, int count) {
    // The raw bits are reinterpreted as floats so that NaN or infinite inputs are refused before
    // any matrix is built from them.
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(std::bit_cast<float>(r.u32(offset + 4 * uint64_t(i))))) return false;
    return true;
}

// Six floats in the order m11, m12, m21, m22, dx, dy.
QTransform matrix_at(const Record& r, uint64_t offset) {
    return {r.f32(offset), r.f32(offset + 4), r.f32(offset + 8), r.f32(offset + 12), r.f32(offset + 16),
            r.f32(offset + 20)};
}

// A new world transform, applied after the one in effect (flag A) or before.
void transform_world(PlusPlayer& p, const Record& r, int numbers, const QTransform& t) {
    if (!finite_numbers(r, 0, numbers)) return;
    // With Qt's row-vector convention, world * t maps through the current world first and then t.
    // So append puts t last.
    const QTransform world = r.has(kFlagAppend) ? p.state_.world * t : t * p.state_.world;
    // The product is checked as well, since finite inputs can still overflow when multiplied.
    if (finite(world)) p.state_.world = world;
}

void play_header(PlusPlayer& p, const Record& r) {
    const uint32_t dpi_x = r.u32(8), dpi_y = r.u32(12);
    // Resolutions of zero or 100000 and up leave the previous value in place.
    if (dpi_x > 0 && dpi_x < 100000) p.dpi_x_ = dpi_x;
    if (dpi_y > 0 && dpi_y < 100000) p.dpi_y_ = dpi_y;
}

void play_set_world(PlusPlayer& p, const Record& r) {
    if (finite_numbers(r, 0, 6)) p.state_.world = matrix_at(r, 0);
}
void play_reset_world(PlusPlayer& p, const Record&) { p.state_.world = {}; }
void play_multiply_world(PlusPlayer& p, const Record& r) { transform_world(p, r, 6, matrix_at(r, 0)); }
void play_translate_world(PlusPlayer& p, const Record& r) {
    transform_world(p, r, 2, QTransform::fromTranslate(r.f32(0), r.f32(4)));
}
void play_scale_world(PlusPlayer& p, const Record& r) {
    transform_world(p, r, 2, QTransform::fromScale(r.f32(0), r.f32(4)));
}
// The angle is in degrees, as QTransform::rotate takes it.
void play_rotate_world(PlusPlayer& p, const Record& r) { transform_world(p, r, 1, QTransform().rotate(r.f32(0))); }

void play_page_transform(PlusPlayer& p, const Record& r) {
    const float scale = r.f32(0);
    // A zero or negative scale leaves both the unit and the scale unchanged.
    if (scale <= 0) return;
    // The page unit is the low byte of the flags.
    p.state_.page_unit = static_cast<Unit>(r.flags & 0xFF);
    p.state_.page_scale = scale;
}

void push_state(PlusPlayer& p, uint32_t index) {
    // At 1024 saved entries the oldest is dropped, so a restore to its index later finds nothing.
    if (p.saved_.size() >= kMaxSaved) p.saved_.erase(p.saved_.begin());
    p.saved_.emplace_back(index, p.state_);
}

// Back to the state saved under the index; later ones are dropped with it.
void pop_state(PlusPlayer& p, const Record& r) {
    const uint32_t index = r.u32(0);
    // The search starts from the newest entry, so a duplicated index restores the most recent save
    // under it.
    const auto it = std::find_if(p.saved_.rbegin(), p.saved_.rend(), [&](const auto& s) { return s.first == index; });
    if (it == p.saved_.rend()) return;
    p.state_ = it->second;
    // std::prev(it.base()) is the found element, so it and everything saved after it are erased.
    // An unknown index changes nothing.
    p.saved_.erase(std::prev(it.base()), p.saved_.end());
}

void play_save(PlusPlayer& p, const Record& r) { push_state(p, r.u32(0)); }

void play_begin_container(PlusPlayer& p, const Record& r) {
    // The source rectangle (world units) onto the destination (the unit of
    // the flags), then the world transform in effect.
    const QRectF dest = read_rect_f(r.data, 0), source = read_rect_f(r.data, 16);
    // The state is pushed before the container transform is applied, so the matching end container
    // restores the transform from outside it.
    push_state(p, r.u32(32));
    // A zero-sized source rectangle only saves the state.
    if (source.width() == 0 || source.height() == 0) return;
    const auto unit = static_cast<Unit>((r.flags >> 8) & 0xFF);
    // to_page converts the destination's unit into page units, which the world transform maps to.
    // Example: millimetres onto a pixel page with scale 1 at 96 dpi gives 96 / 25.4 / 1 ≈ 3.78.
    const double to_page_x = p.pixels_per(unit, false) / p.pixels_per(p.state_.page_unit, false) / p.state_.page_scale;
    const double to_page_y = p.pixels_per(unit, true) / p.pixels_per(p.state_.page_unit, true) / p.state_.page_scale;
    const double sx = dest.width() / source.width() * to_page_x, sy = dest.height() / source.height() * to_page_y;
    // The source origin lands on the scaled destination origin. Example: source (0,0,100,100),
    // dest (10,10,50,50), to_page 1 give sx = 0.5 and dx = 10, so source (100,100) maps to
    // (60,60).
    const QTransform map(sx, 0, 0, sy, dest.x() * to_page_x - source.x() * sx, dest.y() * to_page_y - source.y() * sy);
    // map * world applies the container mapping first and the world transform in effect after it.
    const QTransform world = map * p.state_.world;
    if (finite(world)) p.state_.world = world;
}

void play_reset_clip(PlusPlayer& p, const Record&) { p.state_.clip.reset(); }

void play_clip_rect(PlusPlayer& p, const Record& r) {
    QPainterPath path;
    // Normalising lets a rectangle with negative width or height still cover its area. The combine
    // mode is in bits 8–11 of the flags.
    path.addRect(read_rect_f(r.data, 0).normalized());
    p.combine_clip(path, (r.flags >> 8) & 0x0F);
}

void play_clip_path(PlusPlayer& p, const Record& r) {
    // The clip changes only when need yields a path for the object id in the flags.
    if (const Path* path = p.need<Path>(r.object_id())) p.combine_clip(path->path, (r.flags >> 8) & 0x0F);
}

void play_clip_region(PlusPlayer& p, const Record& r) {
    const Region* region = p.need<Region>(r.object_id());
    if (region == nullptr) return;
    // An infinite region goes in as nullopt, so it is not clipped to a finite shape.
    p.combine_clip(region->infinite ? std::nullopt : std::optional<QPainterPath>(region->path), (r.flags >> 8) & 0x0F);
}

void play_offset_clip(PlusPlayer& p, const Record& r) {
    // An inactive clip has nothing to move.
    if (!p.state_.clip.active()) return;
    const QTransform t = p.to_target();
    // Subtracting the mapped origin cancels the translation part of the transform, leaving the
    // offset scaled and rotated. Example: a world scale of 2 turns an offset of (3,0) into (6,0).
    const QPointF d = t.map(QPointF(r.f32(0), r.f32(4))) - t.map(QPointF(0, 0));
    if (std::isfinite(d.x()) && std::isfinite(d.y())) p.state_.clip.translate(d.x(), d.y());
}

void play_clear(PlusPlayer& p, const Record& r) {
    // The clear covers the whole target rectangle and goes through fill_target, so the EMF+ clip
    // and the colour's alpha both apply.
    const Rect& t = p.gdi_.target_;
    QPainterPath everything;
    everything.addRect(QRectF(QPointF(t.left, t.top), QPointF(t.right, t.bottom)).normalized());
    p.fill_target(everything, solid_brush(argb(r.u32(0))));
}

void play_nothing(PlusPlayer&, const Record&) {}

// Each minimum is the data size its handler reads, and play_record skips shorter records. For
// example, BeginContainer needs 36 bytes: two 16-byte rectangles and a 4-byte index. The clip-path
// and clip-region rules need no data, since the object id is in the flags.
constexpr std::array kStateRules{
    Rule{kHeader, 16, play_header},
    Rule{kEndOfFile, 0, play_nothing},
    Rule{kGetDC, 0, play_nothing},
    Rule{kClear, 4, play_clear},
    Rule{kSave, 4, play_save},
    Rule{kRestore, 4, pop_state},
    Rule{kBeginContainer, 36, play_begin_container},
    Rule{kBeginContainerNoParams, 4, play_save},
    Rule{kEndContainer, 4, pop_state},
    Rule{kSetWorldTransform, 24, play_set_world},
    Rule{kResetWorldTransform, 0, play_reset_world},
    Rule{kMultiplyWorldTransform, 24, play_multiply_world},
    Rule{kTranslateWorldTransform, 8, play_translate_world},
    Rule{kScaleWorldTransform, 8, play_scale_world},
    Rule{kRotateWorldTransform, 4, play_rotate_world},
    Rule{kSetPageTransform, 4, play_page_transform},
    Rule{kResetClip, 0, play_reset_clip},
    Rule{kSetClipRect, 16, play_clip_rect},
    Rule{kSetClipPath, 0, play_clip_path},
    Rule{kSetClipRegion, 0, play_clip_region},
    Rule{kOffsetClip, 8, play_offset_clip},
};

}  // namespace

std::span<const Rule> state_rules() { return kStateRules; }

// A linear scan of the three drawing tables, with Clear counted as drawing too.
bool draws_ink(uint16_t type) {
    const auto drawn = [type](std::span<const Rule> rules) {
        return std::any_of(rules.begin(), rules.end(), [type](const Rule& r) { return r.type == type; });
    };
    return type == kClear || drawn(shape_rules()) || drawn(text_rules()) || drawn(image_rules());
}

PlusPlayer::PlusPlayer(Player& gdi)
    : gdi_(gdi), image_budget_(std::max(kImageBytesFloor, gdi.file_bytes_ * kImageBytesPerFileByte)) {
    // The EMF+ clip starts from the GDI clip's "everything" area.
    state_.clip = ClipRegion(gdi.state_.clip.everything());
}

bool PlusPlayer::spend_image_bytes(uint64_t bytes) {
    // An oversized request empties the budget, so every later image is refused too. Example: with
    // 100 bytes left, a request for 150 sets it to 0, and a later request for 10 then fails.
    if (bytes > image_budget_) {
        image_budget_ = 0;
        return false;
    }
    image_budget_ -= bytes;
    return true;
}

void PlusPlayer::play(const RecordView& comment) {
    bool any = false;
    uint16_t last = 0;
    undrawn_ = false;
    for_each_record(comment, [&](const Record& record) {
        any = true;
        last = record.type;
        play_record(record);
    });
    // A comment with no records leaves gdi_on_ as it was.
    if (!any) return;
    gdi_on_ = last == kGetDC || undrawn_;
    // GDI records draw with their own clip again.
    if (gdi_on_) gdi_.apply_clip();
}

void PlusPlayer::play_record(const Record& record) {
    if (record.type == kObject) {
        play_object(record);
        return;
    }
    const Rule* rule = rule_table().find(record.type);
    // Unknown types and records too short for their rule are ignored.
    if (rule != nullptr && record.data.size() >= rule->min_data) rule->play(*this, record);
}

void PlusPlayer::play_object(const Record& r) {
    // The continued bit is cleared so that every part of one object carries the same id-and-type
    // value as the first part.
    const uint16_t id_and_type = r.flags & ~kFlagContinued;
    const auto finish = [&](std::span<const uint8_t> data) {
        const uint8_t id = r.object_id();
        // An id at or past the slot count is ignored. Otherwise the new object, or monostate if it
        // is malformed, replaces whatever was in the slot.
        if (id < objects_.size()) objects_[id] = read_object(static_cast<ObjectType>(id_and_type >> 8), data);
    };
    if (!r.has(kFlagContinued)) {
        // An uncontinued record that matches no pending object is a whole object by itself.
        if (!pending_ || pending_->flags != id_and_type) {
            finish(r.data.bytes());
            return;
        }
    } else if (!pending_ || pending_->flags != id_and_type) {
        // The first part: the whole object's size, then its first bytes. The
        // parts come from the file, so they cannot outgrow it.
        pending_ = Pending{id_and_type, r.u32(0), {}};
        if (pending_->total > kMaxEmfBytes) pending_.reset();
    }
    if (!pending_) return;
    // Continued parts begin with the 4-byte total, while the final, uncontinued part does not.
    const std::span<const uint8_t> part = r.data.bytes_from(r.has(kFlagContinued) ? 4 : 0);
    // The subtraction cannot wrap, because the collected bytes never exceed the total.
    if (part.size() > pending_->total - pending_->bytes.size()) {
        pending_.reset();  // more than it said: the object is dropped
        return;
    }
    pending_->bytes.insert(pending_->bytes.end(), part.begin(), part.end());
    // The object finishes when the total is reached or an uncontinued part arrives. Example: total
    // 10 with a continued part of 6 and a final part of 4 finishes at 10, and continued parts
    // reaching 10 finish without waiting for the final part.
    if (pending_->bytes.size() < pending_->total && r.has(kFlagContinued)) return;
    // The bytes are moved out before the reset destroys pending_.
    const std::vector<uint8_t> whole = std::move(pending_->bytes);
    pending_.reset();
    finish(whole);
}

// Example: at 96 dpi a point is 96 / 72 ≈ 1.33 pixels. World, display and pixel units count as one
// pixel each.
double PlusPlayer::pixels_per(Unit unit, bool vertical) const {
    const double dpi = vertical ? dpi_y_ : dpi_x_;
    switch (unit) {
    case Unit::point: return dpi / 72.0;
    case Unit::inch: return dpi;
    case Unit::document: return dpi / 300.0;
    case Unit::millimetre: return dpi / 25.4;
    case Unit::world:
    case Unit::display:
    case Unit::pixel: break;
    }
    return 1.0;
}

QTransform PlusPlayer::to_target() const {
    const PointF o = gdi_.device_to_target({0, 0});
    const PointF x = gdi_.device_to_target({1, 0});
    const PointF y = gdi_.device_to_target({0, 1});
    // Three probe points give the device mapping's scale and offset only. Any shear or rotation in
    // it is not carried over.
    const QTransform device(x.x - o.x, 0, 0, y.y - o.y, o.x, o.y);
    const QTransform page = QTransform::fromScale(state_.page_scale * pixels_per(state_.page_unit, false),
                                                  state_.page_scale * pixels_per(state_.page_unit, true));
    // Applied left to right: world first, then page scaling, then device.
    return state_.world * page * device;
}

std::optional<Brush> PlusPlayer::brush_of(const Record& r, uint64_t offset) {
    const uint32_t value = r.u32(offset);
    // With the colour flag the value is an ARGB colour; otherwise it is an object index.
    if (r.has(kFlagColour)) return solid_brush(argb(value));
    if (const Brush* brush = need<Brush>(value)) return *brush;
    return std::nullopt;
}

void PlusPlayer::use_clip() { gdi_.deferred_.want_clip(state_.clip); }

void PlusPlayer::combine_clip(const std::optional<QPainterPath>& world, uint32_t mode) {
    static constexpr ClipMode kModes[] = {ClipMode::copy, ClipMode::intersect, ClipMode::unite,
                                          ClipMode::exclusive_or, ClipMode::subtract};
    // Mode 5, complement, and any higher mode leave the clip unchanged.
    if (mode >= std::size(kModes)) return;  // complement: the clip stays
    const ClipMode clip_mode = kModes[mode];
    if (!world) {
        // Everything: a copy or union clips nothing, an intersection changes nothing.
        if (clip_mode == ClipMode::copy || clip_mode == ClipMode::unite) state_.clip.reset();
        else if (clip_mode != ClipMode::intersect) state_.clip.combine(state_.clip.everything(), clip_mode);
        return;
    }
    const QTransform t = to_target();
    if (!finite(t)) return;
    const QRectF bounds = world->boundingRect();
    QPainterPath rect;
    rect.addRect(bounds);
    // Axis-aligned rectangles under a transform with no rotation or shear take the rectangle path.
    // TxScale and below covers the identity, translation and scaling.
    if (t.type() <= QTransform::TxScale && *world == rect) {
        const QRectF r = t.mapRect(bounds);
        state_.clip.combine(corner_rect(r.left(), r.top(), r.right(), r.bottom()), clip_mode);
        return;
    }
    state_.clip.combine(t.map(*world), clip_mode);
}

ObjectId PlusPlayer::make_brush(const Brush& brush) {
    DrawContext& dc = gdi_.dc_;
    // A texture goes through only when the budget allows it. When refused, the brush falls back to
    // its hatch or its colour.
    if (brush.texture && spend_image_bytes(brush.texture->bits.size()))
        return dc.create_pattern_brush(brush.texture->info, brush.texture->bits);
    // A hatch uses the colour without its alpha.
    if (brush.hatch) return dc.create_hatch_brush(*brush.hatch, brush.colour.colour);
    return dc.create_alpha_brush(brush.colour.colour, brush.colour.alpha);
}

namespace {

// The figures of a path in target units, rounded for the context.
struct Figures {
    std::vector<Point> points;
    std::vector<uint32_t> counts;
};

// Curves are flattened into polygons. Figures of fewer than two points add neither points nor
// counts, so the counts still add up to the number of points.
Figures figures_of(const QPainterPath& target) {
    Figures out;
    for (const QPolygonF& polygon : target.toSubpathPolygons()) {
        if (polygon.size() < 2) continue;
        for (const QPointF& q : polygon) out.points.push_back(to_point({q.x(), q.y()}));
        out.counts.push_back(static_cast<uint32_t>(polygon.size()));
    }
    return out;
}

// Selects an object for a while; deletes it afterwards when it was made for it.
class Selected {
public:
    // The object selected before is remembered so the destructor can reselect it.
    Selected(DrawContext& dc, ObjectId id, bool owned) : dc_(dc), id_(id), owned_(owned) {
        before_ = dc.select_object(id);
    }
    ~Selected() {
        // The previous object is reselected before the owned one is deleted, so the deleted object
        // is no longer selected.
        if (before_ != 0) dc_.select_object(before_);
        if (owned_ && id_ != 0 && !is_stock_object(id_)) dc_.delete_object(id_);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    DrawContext& dc_;
    ObjectId id_;
    bool owned_;
    ObjectId before_ = 0;
};

}  // namespace

void PlusPlayer::fill_target(const QPainterPath& target, const Brush& brush) {
    const Figures f = figures_of(target);
    if (f.counts.empty()) return;
    use_clip();
    DrawContext& dc = gdi_.dc_;
    const bool hatched = brush.hatch.has_value();
    // GDI draws hatch lines over the background colour, so a transparent back colour maps to
    // transparent mode.
    if (hatched) {
        // The back colour under the hatch lines, as GDI's opaque background.
        dc.set_bk_colour(brush.back.colour);
        dc.set_bk_mode(brush.back.alpha == 0 ? BkMode::transparent : BkMode::opaque);
    }
    dc.set_poly_fill_mode(target.fillRule() == Qt::WindingFill ? PolyFillMode::winding : PolyFillMode::alternate);
    {
        // A null pen, so only the interior is painted.
        const Selected pen(dc, stock_object(StockObject::null_pen), false);
        const Selected fill(dc, make_brush(brush), true);
        dc.poly_polygon(f.points, f.counts);
    }
    // The GDI player's saved fill, background colour and background mode are restored so later GDI
    // records draw as before.
    dc.set_poly_fill_mode(gdi_.state_.fill_mode);
    if (hatched) {
        dc.set_bk_colour(gdi_.state_.bk_colour);
        dc.set_bk_mode(gdi_.state_.bk_mode);
    }
}

void PlusPlayer::draw(const QPainterPath& world, const Brush* fill, const Pen* pen) {
    const QTransform t = to_target();
    if (!finite(t)) return;
    const QPainterPath target = t.map(world);
    if (fill != nullptr) fill_target(target, *fill);
    if (pen == nullptr) return;
    const Figures f = figures_of(target);
    if (f.counts.empty()) return;
    // The width in world units (or the pen's unit) on the target.
    const double scale = (std::hypot(t.m11(), t.m12()) + std::hypot(t.m21(), t.m22())) / 2;
    // Other units skip the world transform. Example: a 1-point pen at 96 dpi with a device x scale
    // of 1 is 1.33, which rounds to 1.
    const double width = pen->unit == Unit::world ? pen->width * scale
                                                  : pen->width * pixels_per(pen->unit, false) *
                                                        std::abs(gdi_.device_to_target({1, 0}).x -
                                                                 gdi_.device_to_target({0, 0}).x);
    PenSpec shape;
    shape.style = pen->style;
    shape.width = static_cast<int32_t>(std::lround(std::clamp(width, 0.0, 1e6)));
    shape.colour = pen->brush.colour.colour;
    shape.alpha = pen->brush.colour.alpha;
    shape.cap = pen->cap;
    shape.join = pen->join;
    use_clip();
    DrawContext& dc = gdi_.dc_;
    // Stroke only: the null brush keeps the interior unpainted.
    const Selected no_fill(dc, stock_object(StockObject::null_brush), false);
    const Selected stroke(dc, dc.create_styled_pen(shape), true);
    std::size_t at = 0;
    for (const uint32_t count : f.counts) {
        // The counts slice the flattened points into one polyline per figure.
        dc.polyline(std::span(f.points).subspan(at, count));
        at += count;
    }
}

}  // namespace quelix::emf::plus
