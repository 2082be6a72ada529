// Values passed through DrawContext. Numbers follow the Windows GDI / [MS-EMF]
// enumerations so the recorder can write them unchanged.
#pragma once

#include <cstdint>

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

inline constexpr uint32_t kTextAlignLeftTop = 0;  // TA_LEFT | TA_TOP
inline constexpr uint32_t kRopSrcCopy = 0x00CC0020;
inline constexpr uint32_t kRopPatCopy = 0x00F00021;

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
