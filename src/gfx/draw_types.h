// Values passed through DrawContext. Numbers follow the Windows GDI / [MS-EMF]
// enumerations so the recorder can write them unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quelix {

struct Colour {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

// COLORREF layout: 0x00BBGGRR.
inline constexpr uint32_t colour_ref(Colour c) {
    return static_cast<uint32_t>(c.r) | (static_cast<uint32_t>(c.g) << 8) | (static_cast<uint32_t>(c.b) << 16);
}
inline constexpr Colour colour_from_ref(uint32_t ref) {
    return {static_cast<uint8_t>(ref), static_cast<uint8_t>(ref >> 8), static_cast<uint8_t>(ref >> 16)};
}

inline constexpr Colour kBlack{0, 0, 0};
inline constexpr Colour kWhite{255, 255, 255};

struct Point {
    int32_t x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int32_t width = 0, height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Left and top inclusive, right and bottom exclusive (GDI rectangles).
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Origin and extent; a negative extent mirrors (StretchDIBits).
struct Box {
    int32_t x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Box&, const Box&) = default;
};

enum class PenStyle : uint32_t { solid = 0, dash = 1, dot = 2, dash_dot = 3, dash_dot_dot = 4, null = 5 };

// Ends and corners of wide lines.
enum class LineCap : uint8_t { flat, square, round };
enum class LineJoin : uint8_t { miter, bevel, round };

// A pen with an opacity (255: opaque) and the shape of its ends and corners.
struct PenSpec {
    PenStyle style = PenStyle::solid;
    int32_t width = 0;
    Colour colour;
    uint8_t alpha = 255;
    LineCap cap = LineCap::flat;
    LineJoin join = LineJoin::miter;
};

enum class StretchMode : uint32_t { black_on_white = 1, white_on_black = 2, colour_on_colour = 3, halftone = 4 };

enum class BkMode : uint32_t { transparent = 1, opaque = 2 };

enum class MapMode : uint32_t {
    text = 1,
    lometric = 2,
    himetric = 3,
    loenglish = 4,
    hienglish = 5,
    twips = 6,
    isotropic = 7,
    anisotropic = 8,
};

enum class PolyFillMode : uint32_t { alternate = 1, winding = 2 };

enum class HatchStyle : uint32_t { horizontal = 0, vertical = 1, fdiagonal = 2, bdiagonal = 3, cross = 4, diagcross = 5 };

inline constexpr uint32_t kTextAlignLeftTop = 0;  // TA_LEFT | TA_TOP
// Text alignment bits (TA_*): horizontal in bits 1-2, vertical in bits 3-4.
inline constexpr uint32_t kTextAlignUpdateCp = 1;
inline constexpr uint32_t kTextAlignRight = 2;
inline constexpr uint32_t kTextAlignCentre = 6;
inline constexpr uint32_t kTextAlignBottom = 8;
inline constexpr uint32_t kTextAlignBaseline = 24;

// Ternary raster operations of the bit-block transfers.
inline constexpr uint32_t kRopSrcCopy = 0x00CC0020;
inline constexpr uint32_t kRopSrcPaint = 0x00EE0086;
inline constexpr uint32_t kRopSrcAnd = 0x008800C6;
inline constexpr uint32_t kRopSrcInvert = 0x00660046;
inline constexpr uint32_t kRopSrcErase = 0x00440328;
inline constexpr uint32_t kRopNotSrcCopy = 0x00330008;
inline constexpr uint32_t kRopNotSrcErase = 0x001100A6;
inline constexpr uint32_t kRopMergePaint = 0x00BB0226;
inline constexpr uint32_t kRopPatCopy = 0x00F00021;
inline constexpr uint32_t kRopPatInvert = 0x005A0049;
inline constexpr uint32_t kRopDstInvert = 0x00550009;
inline constexpr uint32_t kRopBlackness = 0x00000042;
inline constexpr uint32_t kRopWhiteness = 0x00FF0062;

// Binary raster operations of pens and brushes (SetROP2, [MS-WMF] 2.1.1.
// 3 BinaryRasterOperation): R2_BLACK 1 to R2_WHITE 16.
inline constexpr uint32_t kRop2Black = 1, kRop2Not = 6, kRop2Nop = 11, kRop2CopyPen = 13, kRop2White = 16;

// A logical font (LOGFONT): heights below 0 are character heights, above 0
// cell heights, in logical units; escapement in tenths of a degree.
struct FontSpec {
    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t weight = 400;
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
    uint8_t charset = 0;
    std::u16string face;
};

// ExtTextOut options.
inline constexpr uint32_t kTextOpaque = 2;
inline constexpr uint32_t kTextClipped = 4;
// The text holds glyph numbers of the font rather than characters.
inline constexpr uint32_t kTextGlyphIndex = 0x10;

// One ExtTextOut: text at a reference point placed by the text alignment,
// with optional advances per character (logical units) and a rectangle that
// is filled (kTextOpaque) or clips (kTextClipped).
struct TextRun {
    Point origin;
    std::u16string text;
    std::vector<int32_t> dx;
    uint32_t options = 0;
    Rect rect;
};

// Pens and brushes are named by ids the context hands out. Stock objects
// carry the high bit, as EMF object indexes do.
using ObjectId = uint32_t;
inline constexpr ObjectId kStockObjectFlag = 0x80000000u;

enum class StockObject : uint32_t {
    white_brush = 0,
    light_grey_brush = 1,
    grey_brush = 2,
    dark_grey_brush = 3,
    black_brush = 4,
    null_brush = 5,
    white_pen = 6,
    black_pen = 7,
    null_pen = 8,
};
inline constexpr ObjectId stock_object(StockObject s) { return kStockObjectFlag | static_cast<uint32_t>(s); }
inline constexpr bool is_stock_object(ObjectId id) { return (id & kStockObjectFlag) != 0; }

}  // namespace quelix
