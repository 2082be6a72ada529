// A DrawContext in front of another that holds back the clip until
// something is drawn: a metafile that changes its clip a thousand times
// between two drawings sends it to the target once.
#pragma once

#include "gfx/clip_region.h"
#include "gfx/draw_context.h"

#include <vector>

namespace quelix {

class DeferredClipContext final : public DrawContext {
public:
    explicit DeferredClipContext(DrawContext& target) : target_(target) {}

    // The clip the next drawing is to have.
    void want_clip(const ClipRegion& clip) { wanted_ = clip; }
    // Takes back a clip this context gave the target.
    void finish();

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
    void stretch_dib(const Box& dest, const Box& source, std::span<const uint8_t> info, std::span<const uint8_t> bits,
                     uint32_t rop) override;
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
    // Goes straight through; the target's clip is then unknown here.
    void set_clip(std::span<const Point> points, std::span<const uint32_t> counts) override;

private:
    // Before anything is drawn: the wanted clip onto the target if it has
    // another.
    void sync();

    static constexpr uint64_t kUnknown = ~uint64_t{0};

    DrawContext& target_;
    ClipRegion wanted_;
    uint64_t applied_ = 0;  // id of the clip the target has; 0: none of ours
    std::vector<uint64_t> saved_;
    std::vector<Point> points_;
    std::vector<uint32_t> counts_;
};

}  // namespace quelix
