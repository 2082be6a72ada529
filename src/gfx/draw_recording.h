// The calls a drawing made on a context, kept so that they can be made again
// on another: the window repaints a plot after a resize from them instead of
// playing its metafile again.
#pragma once

#include "gfx/draw_context.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace quelix {

class DrawRecording {
public:
    // Makes the recorded calls on `dc` in their order. Object ids in them are
    // those the recorded context handed out, so `dc` must be a fresh context
    // of the same kind, given the same calls before.
    void replay(DrawContext& dc) const;
    void clear();
    bool empty() const { return steps_.empty(); }

private:
    friend class RecordingTee;

    // Lines, most of a plot, are kept as points; everything else as a call.
    struct Step {
        enum class Kind : uint8_t { move, lines, call } kind;
        uint32_t first, count;  // points, or the call's index
    };
    std::vector<Step> steps_;
    std::vector<Point> points_;
    std::vector<std::function<void(DrawContext&)>> calls_;
};

// Passes every call on to `target` and records it in `recording`.
class RecordingTee final : public DrawContext {
public:
    RecordingTee(DrawContext& target, DrawRecording& recording) : target_(target), recording_(recording) {}

    ObjectId create_pen(PenStyle style, int32_t width, Colour colour) override;
    ObjectId create_brush(Colour colour) override;
    ObjectId select_object(ObjectId id) override;
    void delete_object(ObjectId id) override;
    void move_to(Point p) override;
    void line_to(Point p) override;
    void arc(const Rect& box, Point start, Point end) override;
    void ellipse(const Rect& box) override;
    void set_pixel(Point p, Colour colour) override;
    void fill_rect(const Rect& rect) override;
    void set_text_colour(Colour colour) override;
    void set_bk_mode(BkMode mode) override;
    void set_text_align(uint32_t align) override;
    void set_stretch_mode(StretchMode mode) override;
    void stretch_dib(const Box& dest, const Box& source, std::span<const uint8_t> info,
                     std::span<const uint8_t> bits, uint32_t rop) override;
    void set_map_mode(MapMode mode) override;
    void set_window_org(Point origin) override;
    void set_window_ext(Size extent) override;
    void set_viewport_org(Point origin) override;
    void set_viewport_ext(Size extent) override;
    void polyline(std::span<const Point> points) override;
    void poly_polygon(std::span<const Point> points, std::span<const uint32_t> counts) override;
    void set_poly_fill_mode(PolyFillMode mode) override;
    void set_rop2(uint32_t mode) override;
    ObjectId create_alpha_brush(Colour colour, uint8_t alpha) override;
    ObjectId create_styled_pen(const PenSpec& pen) override;
    ObjectId create_hatch_brush(HatchStyle style, Colour colour) override;
    ObjectId create_pattern_brush(std::span<const uint8_t> info, std::span<const uint8_t> bits) override;
    ObjectId create_font(const FontSpec& font) override;
    void set_bk_colour(Colour colour) override;
    void text_out(const TextRun& run) override;
    void label_text(const Rect& box, std::string_view text, bool vertical) override;
    void pat_blt(const Rect& rect, uint32_t rop) override;
    void alpha_dib(const Box& dest, const Box& source, std::span<const uint8_t> info, std::span<const uint8_t> bits,
                   uint8_t constant_alpha, bool source_alpha) override;
    void transparent_dib(const Box& dest, const Box& source, std::span<const uint8_t> info,
                         std::span<const uint8_t> bits, Colour transparent) override;
    void save_dc() override;
    void restore_dc(int32_t relative) override;
    void set_clip(std::span<const Point> points, std::span<const uint32_t> counts) override;

private:
    // Records `call` and makes it on the target.
    template <typename Call>
    auto pass(Call call) {
        recording_.steps_.push_back(
            {DrawRecording::Step::Kind::call, static_cast<uint32_t>(recording_.calls_.size()), 0});
        recording_.calls_.emplace_back(call);
        return call(target_);
    }
    void add_point(DrawRecording::Step::Kind kind, Point p);

    DrawContext& target_;
    DrawRecording& recording_;
};

}  // namespace quelix
