/*
 * Records drawing calls while passing them on, then replays them on another context. RecordingTee
 * forwards each call to its target and adds a step to the DrawRecording it writes into. Points
 * from move_to and line_to go into a flat point list, and consecutive line_to calls merge into one
 * lines step. Every other call is stored as a closure that holds copies of its arguments. replay
 * walks the steps in order: it sends points through move_to and lines_to and invokes the closures
 * on the new context.
 */
#include "gfx/draw_recording.h"

#include <string>

namespace quelix {
namespace {

// Closures outlive the call that made them, so byte spans are copied into vectors the closures own
// rather than kept as views.
std::vector<uint8_t> copy(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace

void DrawRecording::replay(DrawContext& dc) const {
    for (const Step& step : steps_) {
        switch (step.kind) {
        case Step::Kind::move: dc.move_to(points_[step.first]); break;
        // A whole run of recorded line_to points goes out as one lines_to call, so a context that
        // overrides lines_to receives the run at once.
        case Step::Kind::lines: dc.lines_to(std::span(points_).subspan(step.first, step.count)); break;
        case Step::Kind::call: calls_[step.first](dc); break;
        }
    }
}

// Steps hold indexes into points_ and calls_, so all three are emptied together.
void DrawRecording::clear() {
    steps_.clear();
    points_.clear();
    calls_.clear();
}

// Every point is appended, but a line_to right after a lines step only lengthens that step.
// Example: move, line, line, line gives the steps {move,0,1} and {lines,1,3}. Move steps are never
// extended. Any call between two line_to calls starts a new lines step, because the last step then
// has the kind call.
void RecordingTee::add_point(DrawRecording::Step::Kind kind, Point p) {
    auto& steps = recording_.steps_;
    const auto at = static_cast<uint32_t>(recording_.points_.size());
    recording_.points_.push_back(p);
    if (kind == DrawRecording::Step::Kind::lines && !steps.empty() && steps.back().kind == kind) ++steps.back().count;
    else steps.push_back({kind, at, 1});
}

// The call is recorded before it is forwarded, as in pass, so steps follow call order.
void RecordingTee::move_to(Point p) {
    add_point(DrawRecording::Step::Kind::move, p);
    target_.move_to(p);
}

void RecordingTee::line_to(Point p) {
    add_point(DrawRecording::Step::Kind::lines, p);
    target_.line_to(p);
}

// calls_ stores closures as void(DrawContext&), so the id made at replay is dropped. The caller
// gets the target's id from this call.
ObjectId RecordingTee::create_pen(PenStyle style, int32_t width, Colour colour) {
    return pass([=](DrawContext& dc) { return dc.create_pen(style, width, colour); });
}

ObjectId RecordingTee::create_brush(Colour colour) {
    return pass([=](DrawContext& dc) { return dc.create_brush(colour); });
}

ObjectId RecordingTee::select_object(ObjectId id) {
    return pass([=](DrawContext& dc) { return dc.select_object(id); });
}

void RecordingTee::delete_object(ObjectId id) {
    pass([=](DrawContext& dc) { dc.delete_object(id); });
}

void RecordingTee::arc(const Rect& box, Point start, Point end) {
    pass([=](DrawContext& dc) { dc.arc(box, start, end); });
}

void RecordingTee::ellipse(const Rect& box) {
    pass([=](DrawContext& dc) { dc.ellipse(box); });
}

void RecordingTee::set_pixel(Point p, Colour colour) {
    pass([=](DrawContext& dc) { dc.set_pixel(p, colour); });
}

void RecordingTee::fill_rect(const Rect& rect) {
    pass([=](DrawContext& dc) { dc.fill_rect(rect); });
}

void RecordingTee::set_text_colour(Colour colour) {
    pass([=](DrawContext& dc) { dc.set_text_colour(colour); });
}

void RecordingTee::set_bk_mode(BkMode mode) {
    pass([=](DrawContext& dc) { dc.set_bk_mode(mode); });
}

void RecordingTee::set_text_align(uint32_t align) {
    pass([=](DrawContext& dc) { dc.set_text_align(align); });
}

void RecordingTee::set_stretch_mode(StretchMode mode) {
    pass([=](DrawContext& dc) { dc.set_stretch_mode(mode); });
}

void RecordingTee::stretch_dib(const Box& dest, const Box& source, std::span<const uint8_t> info,
                                   std::span<const uint8_t> bits, uint32_t rop) {
    // dest, source and rop are copied by value, and the pixel data is copied into owned vectors.
    pass([=, info = copy(info), bits = copy(bits)](DrawContext& dc) { dc.stretch_dib(dest, source, info, bits, rop); });
}

void RecordingTee::set_map_mode(MapMode mode) {
    pass([=](DrawContext& dc) { dc.set_map_mode(mode); });
}

void RecordingTee::set_window_org(Point origin) {
    pass([=](DrawContext& dc) { dc.set_window_org(origin); });
}

void RecordingTee::set_window_ext(Size extent) {
    pass([=](DrawContext& dc) { dc.set_window_ext(extent); });
}

void RecordingTee::set_viewport_org(Point origin) {
    pass([=](DrawContext& dc) { dc.set_viewport_org(origin); });
}

void RecordingTee::set_viewport_ext(Size extent) {
    pass([=](DrawContext& dc) { dc.set_viewport_ext(extent); });
}

void RecordingTee::polyline(std::span<const Point> points) {
    // polyline is kept as a call rather than as points, so on replay the context's own polyline
    // runs.
    pass([points = std::vector<Point>(points.begin(), points.end())](DrawContext& dc) { dc.polyline(points); });
}

void RecordingTee::poly_polygon(std::span<const Point> points, std::span<const uint32_t> counts) {
    pass([points = std::vector<Point>(points.begin(), points.end()),
          counts = std::vector<uint32_t>(counts.begin(), counts.end())](DrawContext& dc) {
        dc.poly_polygon(points, counts);
    });
}

void RecordingTee::set_poly_fill_mode(PolyFillMode mode) {
    pass([=](DrawContext& dc) { dc.set_poly_fill_mode(mode); });
}

void RecordingTee::set_rop2(uint32_t mode) {
    pass([=](DrawContext& dc) { dc.set_rop2(mode); });
}

ObjectId RecordingTee::create_alpha_brush(Colour colour, uint8_t alpha) {
    return pass([=](DrawContext& dc) { return dc.create_alpha_brush(colour, alpha); });
}

ObjectId RecordingTee::create_styled_pen(const PenSpec& pen) {
    // [=] copies the whole PenSpec, cap and join included.
    return pass([=](DrawContext& dc) { return dc.create_styled_pen(pen); });
}

ObjectId RecordingTee::create_hatch_brush(HatchStyle style, Colour colour) {
    return pass([=](DrawContext& dc) { return dc.create_hatch_brush(style, colour); });
}

ObjectId RecordingTee::create_pattern_brush(std::span<const uint8_t> info, std::span<const uint8_t> bits) {
    return pass([info = copy(info), bits = copy(bits)](DrawContext& dc) { return dc.create_pattern_brush(info, bits); });
}

ObjectId RecordingTee::create_font(const FontSpec& font) {
    return pass([=](DrawContext& dc) { return dc.create_font(font); });
}

void RecordingTee::set_bk_colour(Colour colour) {
    pass([=](DrawContext& dc) { dc.set_bk_colour(colour); });
}

void RecordingTee::text_out(const TextRun& run) {
    // [=] copies the TextRun, with its text and advances.
    pass([=](DrawContext& dc) { dc.text_out(run); });
}

void RecordingTee::label_text(const Rect& box, std::string_view text, bool vertical) {
    // The string_view is copied into a std::string, since the text it views may not outlive this
    // call.
    pass([=, text = std::string(text)](DrawContext& dc) { dc.label_text(box, text, vertical); });
}

void RecordingTee::pat_blt(const Rect& rect, uint32_t rop) {
    pass([=](DrawContext& dc) { dc.pat_blt(rect, rop); });
}

void RecordingTee::alpha_dib(const Box& dest, const Box& source, std::span<const uint8_t> info,
                                 std::span<const uint8_t> bits, uint8_t constant_alpha, bool source_alpha) {
    pass([=, info = copy(info), bits = copy(bits)](DrawContext& dc) {
        dc.alpha_dib(dest, source, info, bits, constant_alpha, source_alpha);
    });
}

void RecordingTee::transparent_dib(const Box& dest, const Box& source, std::span<const uint8_t> info,
                                       std::span<const uint8_t> bits, Colour transparent) {
    pass([=, info = copy(info), bits = copy(bits)](DrawContext& dc) {
        dc.transparent_dib(dest, source, info, bits, transparent);
    });
}

void RecordingTee::save_dc() {
    // Nothing is captured; the saved state lives in the context the closure is given.
    pass([](DrawContext& dc) { dc.save_dc(); });
}

void RecordingTee::restore_dc(int32_t relative) {
    pass([=](DrawContext& dc) { dc.restore_dc(relative); });
}

void RecordingTee::set_clip(std::span<const Point> points, std::span<const uint32_t> counts) {
    // Both the figures and their counts are copied, so the clip is rebuilt unchanged on replay.
    pass([points = std::vector<Point>(points.begin(), points.end()),
          counts = std::vector<uint32_t>(counts.begin(), counts.end())](DrawContext& dc) {
        dc.set_clip(points, counts);
    });
}

}  // namespace quelix
