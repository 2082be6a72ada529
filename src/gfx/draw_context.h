// The drawing surface every document is drawn through: the calls the plot,
// bitmap and page renderers need, in GDI's terms. EmfRecorder turns them into
// metafile records, PainterContext paints them with QPainter, and play_emf
// replays a metafile onto any of them.
#pragma once

#include "gfx/draw_types.h"

#include <cstdint>
#include <span>

namespace quelix {

class DrawContext {
public:
    virtual ~DrawContext() = default;

    // Objects. Width 0 or 1 is a one-pixel (cosmetic) pen.
    virtual ObjectId create_pen(PenStyle style, int32_t width, Colour colour) = 0;
    virtual ObjectId create_brush(Colour colour) = 0;
    // Selects a pen or brush; returns the one of the same kind selected before.
    virtual ObjectId select_object(ObjectId id) = 0;
    virtual void delete_object(ObjectId id) = 0;

    // Lines and shapes, in logical units.
    virtual void move_to(Point p) = 0;
    virtual void line_to(Point p) = 0;
    // Elliptic arc on `box`, counter-clockwise from the ray through `start`
    // to the ray through `end`.
    virtual void arc(const Rect& box, Point start, Point end) = 0;
    // Outline in the selected pen, inside in the selected brush.
    virtual void ellipse(const Rect& box) = 0;
    virtual void set_pixel(Point p, Colour colour) = 0;
    // PatBlt: fills the rectangle with the selected brush.
    virtual void fill_rect(const Rect& rect) = 0;

    // Text state (the bitmap font draws through stretch_dib; no text calls).
    virtual void set_text_colour(Colour colour) = 0;
    virtual void set_bk_mode(BkMode mode) = 0;
    virtual void set_text_align(uint32_t align) = 0;

    // StretchDIBits with DIB_RGB_COLORS: `info` is the BITMAPINFO (header
    // and colour table), `bits` the pixel rows. `source` is in pixels of the
    // image, measured from its bottom-left corner for bottom-up images.
    virtual void set_stretch_mode(StretchMode mode) = 0;
    virtual void stretch_dib(const Box& dest, const Box& source, std::span<const uint8_t> info,
                             std::span<const uint8_t> bits, uint32_t rop) = 0;

    // Logical to device mapping.
    virtual void set_map_mode(MapMode mode) = 0;
    virtual void set_window_org(Point origin) = 0;
    virtual void set_window_ext(Size extent) = 0;
    virtual void set_viewport_org(Point origin) = 0;
    virtual void set_viewport_ext(Size extent) = 0;
};

// FillRect with a solid colour: a temporary brush around fill_rect.
void fill_rect_with_colour(DrawContext& dc, const Rect& rect, Colour colour);

}  // namespace quelix
