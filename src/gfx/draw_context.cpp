/*
 * Gives the optional DrawContext calls defaults built only from the required pure virtual calls.
 * Polygons become outlines. Hatch, pattern and see-through brushes become plain brushes. The
 * blending blits become stretch_dib. State that a simple context can ignore becomes a no-op.
 */
#include "gfx/draw_context.h"

namespace quelix {

// The previous brush is selected back before the temporary one is deleted, so a deleted brush is
// never left selected.
void fill_rect_with_colour(DrawContext& dc, const Rect& rect, Colour colour) {
    const ObjectId brush = dc.create_brush(colour);
    const ObjectId before = dc.select_object(brush);
    dc.fill_rect(rect);
    dc.select_object(before);
    dc.delete_object(brush);
}

void DrawContext::lines_to(std::span<const Point> points) {
    for (const Point& p : points) line_to(p);
}

void DrawContext::polyline(std::span<const Point> points) {
    // An empty span draws nothing; only the first point is a move.
    if (points.empty()) return;
    move_to(points.front());
    for (const Point& p : points.subspan(1)) line_to(p);
}

// The counts are walked in order over one shared point list. The subtraction cannot wrap because
// at never exceeds the size. A count larger than the points left ends the whole call, and zero
// counts are skipped. Example: counts {3,2} over five points outline a closed triangle from points
// 0–2, then a closed figure from points 3–4. Nothing is filled.
void DrawContext::poly_polygon(std::span<const Point> points, std::span<const uint32_t> counts) {
    std::size_t at = 0;
    for (const uint32_t count : counts) {
        if (count > points.size() - at) return;
        const std::span<const Point> figure = points.subspan(at, count);
        at += count;
        if (figure.empty()) continue;
        polyline(figure);
        line_to(figure.front());
    }
}

void DrawContext::set_poly_fill_mode(PolyFillMode) {}
void DrawContext::set_rop2(uint32_t) {}

ObjectId DrawContext::create_alpha_brush(Colour colour, uint8_t alpha) {
    // Alpha 0 gives the stock null brush; every other alpha gives an opaque brush.
    return alpha == 0 ? stock_object(StockObject::null_brush) : create_brush(colour);
}

ObjectId DrawContext::create_styled_pen(const PenSpec& pen) {
    // A pen with alpha 0 keeps its width but takes the null style.
    return create_pen(pen.alpha == 0 ? PenStyle::null : pen.style, pen.width, pen.colour);
}

ObjectId DrawContext::create_hatch_brush(HatchStyle, Colour colour) { return create_brush(colour); }

// A pattern brush without patterns: mid grey stands for it.
ObjectId DrawContext::create_pattern_brush(std::span<const uint8_t>, std::span<const uint8_t>) {
    return create_brush({128, 128, 128});
}

ObjectId DrawContext::create_font(const FontSpec&) { return 0; }
void DrawContext::set_bk_colour(Colour) {}
void DrawContext::text_out(const TextRun&) {}
void DrawContext::label_text(const Rect&, std::string_view, bool) {}

// Only these three operations draw; any other rop leaves the destination untouched.
void DrawContext::pat_blt(const Rect& rect, uint32_t rop) {
    if (rop == kRopPatCopy) fill_rect(rect);
    else if (rop == kRopBlackness) fill_rect_with_colour(*this, rect, kBlack);
    else if (rop == kRopWhiteness) fill_rect_with_colour(*this, rect, kWhite);
}

void DrawContext::alpha_dib(const Box& dest, const Box& source, std::span<const uint8_t> info,
                            std::span<const uint8_t> bits, uint8_t, bool) {
    // The alpha arguments are dropped, so the image is copied opaque.
    stretch_dib(dest, source, info, bits, kRopSrcCopy);
}

void DrawContext::transparent_dib(const Box& dest, const Box& source, std::span<const uint8_t> info,
                                  std::span<const uint8_t> bits, Colour) {
    stretch_dib(dest, source, info, bits, kRopSrcCopy);
}

void DrawContext::save_dc() {}
void DrawContext::restore_dc(int32_t) {}
void DrawContext::set_clip(std::span<const Point>, std::span<const uint32_t>) {}

}  // namespace quelix
