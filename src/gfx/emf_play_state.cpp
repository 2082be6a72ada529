/*
 * Holds the playback state the record handlers share: a Player maps logical points through the
 * world transform, the page mapping and a frame-to-target scale; it owns the file's object slots
 * and remembers the pen, brush and font the caller had selected. Drawing goes through a deferred
 * context that wraps the caller's and receives the clip through apply_clip. Monochrome pattern
 * brushes are remade from their kept bits when the text or background colour changes, and slot
 * generations tell whether a saved state still refers to the same object. The constructor runs
 * first and finish last; EMF+ comments go to a PlusPlayer made on first use.
 */
#include "gfx/emf_play_state.h"

#include "gfx/emf_plus_player.h"

#include "image/dib_info_header.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>

namespace quelix::emf {

float RecordView::f32(uint64_t offset) const {
    const float f = std::bit_cast<float>(u32(offset));
    // NaN and infinities read as 0 so they cannot spread through transforms or lengths.
    return std::isfinite(f) ? f : 0.0f;
}

bool RecordView::holds_bitmap(uint64_t fields) const {
    const uint32_t off_info = u32(fields + kBitmapInfoOffset), info_size = u32(fields + kBitmapInfoSize);
    const uint32_t off_bits = u32(fields + kBitmapBitsOffset), bits_size = u32(fields + kBitmapBitsSize);
    // The info block must be at least a full info header, and both the info and the bits must lie
    // inside the record.
    return info_size >= kBmpInfoHeaderSize && holds(off_info, info_size) && holds(off_bits, bits_size);
}

Xform Xform::after(const Xform& first) const {
    // first, then this: p -> this(first(p)).
    return {first.m11 * m11 + first.m12 * m21, first.m11 * m12 + first.m12 * m22,
            first.m21 * m11 + first.m22 * m21, first.m21 * m12 + first.m22 * m22,
            first.dx * m11 + first.dy * m21 + dx, first.dx * m12 + first.dy * m22 + dy};
}

Player::Player(const EmfHeader& header, DrawContext& dc, const Rect& target)
    : deferred_(dc), dc_(deferred_), objects_(header.handles), target_(target), file_bytes_(header.bytes) {
    // Without a clip everything may be drawn: the target and far around it.
    const auto around = [](int32_t a, int32_t b, int64_t factor) {
        // The default clip spans the target plus eight times its size on each side: a target from
        // 0 to 99 has size 100 and gives -800 to 899.
        const int64_t size = std::abs(int64_t{b} - a) + 1;
        return std::pair{round_coordinate(static_cast<double>(std::min(a, b) - factor * size)),
                         round_coordinate(static_cast<double>(std::max(a, b) + factor * size))};
    };
    const auto [left, right] = around(target.left, target.right, 8);
    const auto [top, bottom] = around(target.top, target.bottom, 8);
    state_.clip = ClipRegion(QRect(left, top, right - left, bottom - top));
    state_.mapping =
        Mapping({header.device_px.width, header.device_px.height, header.device_mm.width, header.device_mm.height});
    // The frame in reference-device pixels, mapped onto the target.
    const double px_per_x = static_cast<double>(header.device_px.width) / (header.device_mm.width * 100.0);
    const double px_per_y = static_cast<double>(header.device_px.height) / (header.device_mm.height * 100.0);
    frame_left_ = header.frame.left * px_per_x;
    frame_top_ = header.frame.top * px_per_y;
    // The scale maps reference pixels onto the target: a target 500 wide over a frame 1000 pixels
    // wide gives 0.5.
    scale_x_ = (target.right - target.left) / ((static_cast<double>(header.frame.right) - header.frame.left) * px_per_x);
    scale_y_ = (target.bottom - target.top) / ((static_cast<double>(header.frame.bottom) - header.frame.top) * px_per_y);
    target_left_ = target.left;
    target_top_ = target.top;
    // The initial mapping has to be combined once before any record maps a point.
    update_mapping();
}

Player::~Player() = default;

void Player::play_emf_plus(const RecordView& comment) {
    if (!plus_) plus_ = std::make_unique<plus::PlusPlayer>(*this);
    plus_->play(comment);
}

bool Player::gdi_on() const { return !plus_ || plus_->gdi_on(); }

void Player::update_mapping() {
    const Affine page = state_.mapping.to_device_affine();
    // Folds the page mapping into the frame-to-target step: device x = page.scale_x * lx +
    // page.offset_x, then target x = target_left_ + (device x - frame_left_) * scale_x_. It must
    // rerun after any change to the page mapping.
    page_ = {page.scale_x * scale_x_, target_left_ + (page.offset_x - frame_left_) * scale_x_, page.scale_y * scale_y_,
             target_top_ + (page.offset_y - frame_top_) * scale_y_};
}

PointF Player::device_to_target(PointF d) const {
    // Applies the same frame-to-target step as update_mapping, without the page mapping, for
    // values already in device units.
    return {target_left_ + (d.x - frame_left_) * scale_x_, target_top_ + (d.y - frame_top_) * scale_y_};
}

Point to_point(PointF p) { return {round_coordinate(p.x), round_coordinate(p.y)}; }

Point Player::map(Point p) const { return to_point(map_f({static_cast<double>(p.x), static_cast<double>(p.y)})); }

Rect Player::map(const Rect& r) const {
    const Point a = map(Point{r.left, r.top});
    const Point b = map(Point{r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

double Player::scale_x() const {
    const Xform& w = state_.world;
    // The length of the mapped unit x vector, so a rotation leaves it unchanged while the page and
    // target scales still apply.
    return std::hypot(w.m11 * state_.mapping.scale_x() * scale_x_, w.m12 * state_.mapping.scale_y() * scale_y_);
}

double Player::scale_y() const {
    const Xform& w = state_.world;
    return std::hypot(w.m21 * state_.mapping.scale_x() * scale_x_, w.m22 * state_.mapping.scale_y() * scale_y_);
}

bool Player::axis_aligned() const { return state_.world.m12 == 0 && state_.world.m21 == 0; }

double Player::rotation_degrees() const {
    const Xform& w = state_.world;
    const double x = w.m11 * state_.mapping.scale_x() * scale_x_;
    const double y = w.m12 * state_.mapping.scale_y() * scale_y_;
    // Mirroring by the page mapping alone does not turn text over.
    if (y == 0) return 0;
    // The angle is negated because target y grows downward: m11 = 0 and m12 = 1 with positive
    // scales give atan2(-1, 0) = -90 degrees.
    return std::atan2(-y, x) * 180.0 / std::numbers::pi;
}

int32_t Player::map_length(double logical, bool vertical) const {
    const double length = logical * (vertical ? scale_y() : scale_x());
    // Clamping to plus or minus 1e9 keeps the rounded value within int32 for extreme scales.
    return static_cast<int32_t>(std::lround(std::clamp(length, -1e9, 1e9)));
}

void Player::select(ObjectId id, ObjectKind kind) {
    const ObjectId before = dc_.select_object(id);
    std::optional<ObjectId>& caller =
        kind == ObjectKind::pen ? caller_pen_ : kind == ObjectKind::brush ? caller_brush_ : caller_font_;
    // Only the first replacement of each kind records the caller's object, so finish and
    // apply_state restore the original rather than an object of the file's.
    if (!caller) caller = before;
    ObjectId& current = kind == ObjectKind::pen ? state_.pen : kind == ObjectKind::brush ? state_.brush : state_.font;
    current = id;
}

void Player::replace_object(uint32_t index, ObjectId id, ObjectKind kind) {
    Slot& slot = objects_[index];
    if (slot.id != 0 && !is_stock_object(slot.id)) dc_.delete_object(slot.id);
    // Bumping the generation marks any saved state that points at this slot as stale; stock
    // objects are never deleted.
    slot = {id, kind, std::nullopt, slot.generation + 1};
}

void Player::select_slot(uint32_t index) {
    const Slot& slot = objects_[index];
    // Empty slots are ignored. For a brush, the slot and its generation are remembered so a later
    // colour change can remake its pattern.
    if (slot.id == 0) return;
    select(slot.id, slot.kind);
    if (slot.kind != ObjectKind::brush) return;
    state_.brush_slot = index;
    state_.brush_generation = slot.generation;
    refresh_mono_brush();
}

void Player::refresh_mono_brush() {
    // Acts only while the selected brush slot still holds the same object and that object kept its
    // pattern.
    if (state_.brush_slot == 0 || state_.brush_slot >= objects_.size()) return;
    Slot& slot = objects_[state_.brush_slot];
    if (slot.generation != state_.brush_generation || !slot.mono) return;
    MonoPattern& mono = *slot.mono;
    if (mono.text != state_.text_colour || mono.bk != state_.bk_colour) {
        // The new brush is selected before the old one is deleted, so the context never holds a
        // deleted brush; if creation fails, the old brush stays.
        const ObjectId made =
            dc_.create_pattern_brush(mono_brush_info(mono.info, state_.text_colour, state_.bk_colour), mono.bits);
        if (made == 0) return;
        const ObjectId old = slot.id;
        slot.id = made;
        mono.text = state_.text_colour;
        mono.bk = state_.bk_colour;
        select(made, ObjectKind::brush);
        if (old != 0) dc_.delete_object(old);
    } else if (state_.brush != slot.id) {
        // If the colours match but another brush is selected, as after a restore, the slot's brush
        // is selected again.
        select(slot.id, ObjectKind::brush);
    }
}

void Player::apply_clip() { deferred_.want_clip(state_.clip); }

void Player::apply_state() {
    update_mapping();
    // A restored state without objects of the file's has the caller's.
    const auto reselect = [this](ObjectId id, ObjectKind kind, const std::optional<ObjectId>& caller) {
        if (id != 0) select(id, kind);
        else if (caller) dc_.select_object(*caller);
    };
    // A monochrome brush may have been made again since the state was saved.
    if (state_.brush_slot != 0 && state_.brush_slot < objects_.size() &&
        objects_[state_.brush_slot].generation == state_.brush_generation)
        state_.brush = objects_[state_.brush_slot].id;
    // The brush id is refreshed before reselecting, so a brush remade after the save replaces the
    // deleted one it once named.
    reselect(state_.pen, ObjectKind::pen, caller_pen_);
    reselect(state_.brush, ObjectKind::brush, caller_brush_);
    refresh_mono_brush();
    if (state_.font != 0) select(state_.font, ObjectKind::font);
    dc_.set_text_colour(state_.text_colour);
    dc_.set_bk_colour(state_.bk_colour);
    dc_.set_bk_mode(state_.bk_mode);
    dc_.set_text_align(state_.text_align);
    dc_.set_poly_fill_mode(state_.fill_mode);
    dc_.set_rop2(state_.rop2);
    dc_.set_stretch_mode(state_.stretch_mode);
    apply_clip();
    // The current position is mapped through the mapping that update_mapping has just recomputed.
    dc_.move_to(to_point(map_f(state_.position)));
}

void Player::finish() {
    // The caller's objects are put back before the file's are deleted, so no deleted object stays
    // selected.
    if (caller_pen_ && *caller_pen_ != state_.pen) dc_.select_object(*caller_pen_);
    if (caller_brush_ && *caller_brush_ != state_.brush) dc_.select_object(*caller_brush_);
    if (caller_font_ && *caller_font_ != state_.font && *caller_font_ != 0) dc_.select_object(*caller_font_);
    // The deferred context is flushed before the slots are emptied.
    deferred_.finish();
    for (Slot& slot : objects_) {
        if (slot.id != 0 && !is_stock_object(slot.id)) dc_.delete_object(slot.id);
        slot = {};
    }
}

std::vector<uint8_t> mono_brush_info(std::span<const uint8_t> header, Colour text, Colour bk) {
    constexpr uint32_t kTwoColours = 2;
    std::vector<uint8_t> out(header.begin(), header.end());
    // The header's size field becomes the copied length and its colour count two; the first
    // palette entry is the text colour and the second the background colour, stored blue, green,
    // red, zero.
    put_le32(out.data() + dib_field::kSize, static_cast<uint32_t>(header.size()));
    put_le32(out.data() + dib_field::kClrUsed, kTwoColours);
    for (const Colour c : {text, bk}) out.insert(out.end(), {c.b, c.g, c.r, 0});
    return out;
}

// Slot 0 is never a valid index.
bool valid_index(uint32_t index, const EmfHeader& h) { return index != 0 && index < h.handles; }

bool check_new_object(const RecordView& r, const EmfHeader& h) { return valid_index(r.u32(kObjectIndex), h); }

void draw_figures(Player& p, const std::vector<Player::Figure>& figures, bool fill, bool outline) {
    std::vector<Point> points;
    std::vector<uint32_t> counts;
    for (const Player::Figure& figure : figures) {
        if (figure.points.size() < 2) continue;
        // Without fill, each figure is its own polyline, and a closed one repeats its first point.
        if (!fill) {
            points.clear();
            for (const PointF& q : figure.points) points.push_back(to_point(q));
            if (figure.closed) points.push_back(points.front());
            p.dc_.polyline(points);
            continue;
        }
        // With fill, all figures gather into one poly-polygon call with a point count per figure.
        for (const PointF& q : figure.points) points.push_back(to_point(q));
        counts.push_back(static_cast<uint32_t>(figure.points.size()));
    }
    if (!fill || counts.empty()) return;
    if (outline) {
        p.dc_.poly_polygon(points, counts);
        return;
    }
    // To fill without an outline, the null stock pen is selected for this one call and the
    // previous pen put back.
    const ObjectId before = p.dc_.select_object(stock_object(StockObject::null_pen));
    p.dc_.poly_polygon(points, counts);
    if (before != 0) p.dc_.select_object(before);
}

}  // namespace quelix::emf
