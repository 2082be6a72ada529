/*
 * Wraps a target draw context and holds back clip changes until something is drawn. The clip the
 * player wants lives in wanted_, and applied_ holds the id of the clip last sent to the target;
 * before every drawing call sync compares the two and sends wanted_'s figures only when they
 * differ, so a run of clip records between drawings costs one set_clip. save_dc and restore_dc
 * keep a stack of applied ids alongside the target's own saved states, because restoring the
 * target also brings back the clip it had then. Calls that only set state or create objects draw
 * nothing and pass straight through without syncing. finish takes any clip off the target and
 * marks nothing as applied.
 */
#include "gfx/deferred_clip_context.h"

namespace quelix {

void DeferredClipContext::sync() {
    // Equal ids are equal clips, so nothing is sent; when both are 0 clipping is off on both
    // sides.
    if (wanted_.id() == applied_) return;
    // When wanted_ is off, figures yields no figures, and the empty set_clip turns the target's
    // clip off.
    wanted_.figures(points_, counts_);
    target_.set_clip(points_, counts_);
    applied_ = wanted_.id();
}

void DeferredClipContext::finish() {
    // The removal is sent only when a clip may be on the target; applied_ 0 means it is already
    // off.
    if (applied_ != 0) target_.set_clip({}, {});
    applied_ = 0;
}

void DeferredClipContext::save_dc() {
    target_.save_dc();
    // The applied id is pushed together with the target's state so that restore_dc knows which
    // clip the target returns to.
    saved_.push_back(applied_);
}

void DeferredClipContext::restore_dc(int32_t relative) {
    target_.restore_dc(relative);
    // Targets ignore a restore past their saved states; so does this.
    if (relative >= 0 || static_cast<std::size_t>(-int64_t{relative}) > saved_.size()) return;
    // Drops the entries above the restored one and then takes it: with saved ids a, b, c and
    // relative -2, the stack shrinks to a, b, applied_ becomes b, and a alone remains.
    saved_.resize(saved_.size() - static_cast<std::size_t>(-int64_t{relative}) + 1);
    applied_ = saved_.back();
    saved_.pop_back();
}

void DeferredClipContext::set_clip(std::span<const Point> points, std::span<const uint32_t> counts) {
    target_.set_clip(points, counts);
    // A clip set from outside wanted_ has no id of its own, so kUnknown marks it and the next sync
    // compares wanted_'s id against kUnknown rather than against the clip it replaced; an empty
    // clip is off and recorded as 0.
    applied_ = counts.empty() ? 0 : kUnknown;
}

// Drawing: the clip first.
void DeferredClipContext::line_to(Point p) {
    // The target draws with the clip wanted_ holds at this moment, however many clip records came
    // since the last drawing.
    sync();
    target_.line_to(p);
}
void DeferredClipContext::arc(const Rect& box, Point start, Point end) {
    sync();
    target_.arc(box, start, end);
}
void DeferredClipContext::ellipse(const Rect& box) {
    sync();
    target_.ellipse(box);
}
void DeferredClipContext::set_pixel(Point p, Colour colour) {
    sync();
    target_.set_pixel(p, colour);
}
void DeferredClipContext::fill_rect(const Rect& rect) {
    sync();
    target_.fill_rect(rect);
}
void DeferredClipContext::stretch_dib(const Box& dest, const Box& source, std::span<const uint8_t> info,
                                      std::span<const uint8_t> bits, uint32_t rop) {
    sync();
    target_.stretch_dib(dest, source, info, bits, rop);
}
void DeferredClipContext::polyline(std::span<const Point> points) {
    sync();
    target_.polyline(points);
}
void DeferredClipContext::poly_polygon(std::span<const Point> points, std::span<const uint32_t> counts) {
    sync();
    target_.poly_polygon(points, counts);
}
void DeferredClipContext::label_text(const Rect& box, std::string_view text, bool vertical) {
    sync();
    target_.label_text(box, text, vertical);
}
void DeferredClipContext::text_out(const TextRun& run) {
    sync();
    target_.text_out(run);
}
void DeferredClipContext::pat_blt(const Rect& rect, uint32_t rop) {
    sync();
    target_.pat_blt(rect, rop);
}
void DeferredClipContext::alpha_dib(const Box& dest, const Box& source, std::span<const uint8_t> info,
                                    std::span<const uint8_t> bits, uint8_t constant_alpha, bool source_alpha) {
    sync();
    target_.alpha_dib(dest, source, info, bits, constant_alpha, source_alpha);
}
void DeferredClipContext::transparent_dib(const Box& dest, const Box& source, std::span<const uint8_t> info,
                                          std::span<const uint8_t> bits, Colour transparent) {
    sync();
    target_.transparent_dib(dest, source, info, bits, transparent);
}

// State and objects: straight through.
ObjectId DeferredClipContext::create_pen(PenStyle style, int32_t width, Colour colour) {
    // Creating, selecting or deleting objects and setting modes or mappings changes no pixels, so
    // the target's clip may stay stale until the next drawing call.
    return target_.create_pen(style, width, colour);
}
ObjectId DeferredClipContext::create_brush(Colour colour) { return target_.create_brush(colour); }
ObjectId DeferredClipContext::select_object(ObjectId id) { return target_.select_object(id); }
void DeferredClipContext::delete_object(ObjectId id) { target_.delete_object(id); }
void DeferredClipContext::move_to(Point p) { target_.move_to(p); }
void DeferredClipContext::set_text_colour(Colour colour) { target_.set_text_colour(colour); }
void DeferredClipContext::set_bk_mode(BkMode mode) { target_.set_bk_mode(mode); }
void DeferredClipContext::set_text_align(uint32_t align) { target_.set_text_align(align); }
void DeferredClipContext::set_stretch_mode(StretchMode mode) { target_.set_stretch_mode(mode); }
void DeferredClipContext::set_map_mode(MapMode mode) { target_.set_map_mode(mode); }
void DeferredClipContext::set_window_org(Point origin) { target_.set_window_org(origin); }
void DeferredClipContext::set_window_ext(Size extent) { target_.set_window_ext(extent); }
void DeferredClipContext::set_viewport_org(Point origin) { target_.set_viewport_org(origin); }
void DeferredClipContext::set_viewport_ext(Size extent) { target_.set_viewport_ext(extent); }
void DeferredClipContext::set_poly_fill_mode(PolyFillMode mode) { target_.set_poly_fill_mode(mode); }
void DeferredClipContext::set_rop2(uint32_t mode) { target_.set_rop2(mode); }
ObjectId DeferredClipContext::create_alpha_brush(Colour colour, uint8_t alpha) {
    return target_.create_alpha_brush(colour, alpha);
}
ObjectId DeferredClipContext::create_styled_pen(const PenSpec& pen) { return target_.create_styled_pen(pen); }
ObjectId DeferredClipContext::create_hatch_brush(HatchStyle style, Colour colour) {
    return target_.create_hatch_brush(style, colour);
}
ObjectId DeferredClipContext::create_pattern_brush(std::span<const uint8_t> info, std::span<const uint8_t> bits) {
    return target_.create_pattern_brush(info, bits);
}
ObjectId DeferredClipContext::create_font(const FontSpec& font) { return target_.create_font(font); }
void DeferredClipContext::set_bk_colour(Colour colour) { target_.set_bk_colour(colour); }

}  // namespace quelix
