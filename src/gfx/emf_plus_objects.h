// The objects EMF+ records define and later records use by index: brushes,
// pens, paths, regions, images, fonts and string formats, read from their
// serialised form ([MS-EMFPLUS] 2.2.1). Paths and regions are kept in world
// units; a malformed object reads as nothing.
#pragma once

#include "core/byte_cursor.h"
#include "gfx/draw_types.h"
#include "gfx/emf_plus_records.h"

#include <QPainterPath>
#include <QPointF>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace quelix::emf::plus {

// A colour with its opacity (ARGB, alpha 255 opaque).
struct Argb {
    Colour colour;
    uint8_t alpha = 255;
};
Argb argb(uint32_t value);

// A bitmap as a BITMAPINFO and rows for DrawContext, or a metafile as
// EMF bytes (Windows metafiles converted).
struct Image {
    std::vector<uint8_t> info;
    std::vector<uint8_t> bits;
    int32_t width = 0, height = 0;
    bool alpha = false;  // 32 bits, premultiplied
    std::vector<uint8_t> metafile;
};

// Brushes draw in one colour (gradients in their mean), a hatch over a back
// colour, or a tiled image.
struct Brush {
    Argb colour;
    std::optional<HatchStyle> hatch;
    Argb back;
    std::optional<Image> texture;
};

inline Brush solid_brush(Argb colour) {
    Brush brush;
    brush.colour = colour;
    return brush;
}

struct Pen {
    float width = 1;
    Unit unit = Unit::world;
    PenStyle style = PenStyle::solid;
    LineCap cap = LineCap::flat;
    LineJoin join = LineJoin::miter;
    Brush brush;
};

struct Path {
    QPainterPath path;
};

// Infinite regions cover everything, whatever the transform.
struct Region {
    QPainterPath path;
    bool infinite = false;
};

struct Font {
    float em_size = 0;
    Unit unit = Unit::world;
    bool bold = false, italic = false, underline = false, strike_out = false;
    std::u16string family;
};

// Where text goes in its layout rectangle: near (0), centre (1), far (2).
struct StringFormat {
    uint32_t align = 0;
    uint32_t line_align = 0;
    bool vertical = false;
};

using Object = std::variant<std::monostate, Brush, Pen, Path, Region, Image, Font, StringFormat>;

// The object of the type in the bytes (the record's data after the
// object's total size, for continued ones), or nothing when malformed or of
// a kind not drawn.
Object read_object(ObjectType type, std::span<const uint8_t> data);

// `count` points at `offset`: float pairs, 16-bit integer pairs (compressed)
// or relative steps; nothing when they do not fit in the bytes. `end` is set
// past the last one.
std::optional<std::vector<QPointF>> read_points(const ByteCursor& in, uint64_t offset, uint32_t count, bool compressed,
                                                bool relative, uint64_t* end = nullptr);
// `count` rectangles (float or compressed), as for points.
std::optional<std::vector<QRectF>> read_rects(const ByteCursor& in, uint64_t offset, uint32_t count, bool compressed);
QRectF read_rect_f(const ByteCursor& in, uint64_t offset);
float read_float(const ByteCursor& in, uint64_t offset);

// A brush at `offset`; nothing when malformed.
std::optional<Brush> read_brush(const ByteCursor& in, uint64_t offset);

// Cardinal splines through the points as Bezier curves, open or closed.
QPainterPath curve_path(const std::vector<QPointF>& points, float tension, bool closed);

}  // namespace quelix::emf::plus
