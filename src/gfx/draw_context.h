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
    // line_to for each point in turn.
    virtual void lines_to(std::span<const Point> points);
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

    // What metafiles from other programs use beyond our own drawings. The
    // defaults draw what they can with the calls above (outlines, solid
    // brushes) and drop the rest, for contexts that need no more.

    // Polyline: the points joined with the pen; the current position stays.
    virtual void polyline(std::span<const Point> points);
    // PolyPolygon: closed figures of counts[i] points each, filled with the
    // brush by the fill mode and outlined with the pen.
    virtual void poly_polygon(std::span<const Point> points, std::span<const uint32_t> counts);
    virtual void set_poly_fill_mode(PolyFillMode mode);
    // How pens and brushes combine with what is drawn already (kRop2...);
    // bitmaps and text are not affected.
    virtual void set_rop2(uint32_t mode);

    // A brush and a pen that may be see-through (alpha 255: opaque), for
    // EMF+ drawings. The defaults make them opaque, and leave out those that
    // are wholly transparent.
    virtual ObjectId create_alpha_brush(Colour colour, uint8_t alpha);
    virtual ObjectId create_styled_pen(const PenSpec& pen);

    virtual ObjectId create_hatch_brush(HatchStyle style, Colour colour);
    // A brush tiled from a device-independent bitmap (header and colour
    // table in `info`, rows in `bits`).
    virtual ObjectId create_pattern_brush(std::span<const uint8_t> info, std::span<const uint8_t> bits);
    // Fonts are selected with select_object; 0 when there are no fonts.
    virtual ObjectId create_font(const FontSpec& font);
    virtual void set_bk_colour(Colour colour);
    virtual void text_out(const TextRun& run);
    // The words of a text just drawn as a picture (the bitmap font's
    // labels) and the box it covers (logical units), for contexts that keep
    // text without ink so that it can be searched and copied.
    virtual void label_text(const Rect& box, std::string_view text, bool vertical);

    // PatBlt with a raster operation of the brush and the destination only.
    virtual void pat_blt(const Rect& rect, uint32_t rop);
    // AlphaBlend: `constant_alpha` over the image's own alpha when it has
    // one (32 bits, premultiplied).
    virtual void alpha_dib(const Box& dest, const Box& source, std::span<const uint8_t> info,
                           std::span<const uint8_t> bits, uint8_t constant_alpha, bool source_alpha);
    // TransparentBlt: the pixels of colour `transparent` are left out.
    virtual void transparent_dib(const Box& dest, const Box& source, std::span<const uint8_t> info,
                                 std::span<const uint8_t> bits, Colour transparent);

    // SaveDC / RestoreDC (relative: -1 is the state saved last).
    virtual void save_dc();
    virtual void restore_dc(int32_t relative);
    // The clip region as closed figures in logical units (counts[i] points
    // each), replacing the one before; no figures: no clipping.
    virtual void set_clip(std::span<const Point> points, std::span<const uint32_t> counts);
};

// FillRect with a solid colour: a temporary brush around fill_rect.
void fill_rect_with_colour(DrawContext& dc, const Rect& rect, Colour colour);

}  // namespace quelix
