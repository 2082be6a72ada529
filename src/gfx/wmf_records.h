// Windows metafile record functions and layouts, from [MS-WMF] sections
// 2.1.1.1 (RecordType) and 2.3. Shared by our WMF reader and writer.
#pragma once

#include <cstdint>

namespace quelix::wmf {

enum Function : uint16_t {
    kEof = 0x0000,
    kSaveDC = 0x001E,
    kSetBkMode = 0x0102,
    kSetMapMode = 0x0103,
    kSetRop2 = 0x0104,
    kSetPolyFillMode = 0x0106,
    kSetStretchBltMode = 0x0107,
    kRestoreDC = 0x0127,
    kFillRegion = 0x0228,
    kPaintRegion = 0x012B,
    kSelectClipRegion = 0x012C,
    kSelectObject = 0x012D,
    kSetTextAlign = 0x012E,
    kDibCreatePatternBrush = 0x0142,
    kDeleteObject = 0x01F0,
    kSetBkColor = 0x0201,
    kSetTextColor = 0x0209,
    kSetWindowOrg = 0x020B,
    kSetWindowExt = 0x020C,
    kOffsetWindowOrg = 0x020F,
    kLineTo = 0x0213,
    kMoveTo = 0x0214,
    kCreatePenIndirect = 0x02FA,
    kCreateFontIndirect = 0x02FB,
    kCreateBrushIndirect = 0x02FC,
    kPolygon = 0x0324,
    kPolyline = 0x0325,
    kScaleWindowExt = 0x0410,
    kExcludeClipRect = 0x0415,
    kIntersectClipRect = 0x0416,
    kEllipse = 0x0418,
    kRectangle = 0x041B,
    kSetPixel = 0x041F,
    kTextOut = 0x0521,
    kPolyPolygon = 0x0538,
    kRoundRect = 0x061C,
    kPatBlt = 0x061D,
    kCreateRegion = 0x06FF,
    kArc = 0x0817,
    kPie = 0x081A,
    kChord = 0x0830,
    kBitBlt = 0x0922,
    kDibBitBlt = 0x0940,
    kExtTextOut = 0x0A32,
    kStretchBlt = 0x0B23,
    kDibStretchBlt = 0x0B41,
    kSetDibToDev = 0x0D33,
    kStretchDib = 0x0F43,
    // Objects that take a table slot but are not drawn here.
    kCreatePalette = 0x00F7,
    kCreatePatternBrush = 0x01F9,
};

// The 18-byte header record (META_HEADER) before the records: its type
// (in memory or on disk), its size in words, the version, the file size,
// the number of objects, the largest record and a reserved word.
inline constexpr uint32_t kHeaderBytes = 18;
inline constexpr uint16_t kHeaderWords = 9;
inline constexpr uint16_t kVersion3 = 0x0300;
inline constexpr uint16_t kMemoryMetafile = 1, kDiskMetafile = 2;
inline constexpr uint32_t kHeaderTypeAt = 0;
inline constexpr uint32_t kHeaderWordsAt = 2;
inline constexpr uint32_t kHeaderObjectsAt = 10;
// A record's size (32-bit, in 16-bit words) and function come first.
inline constexpr uint32_t kRecordHeaderBytes = 6;
inline constexpr uint32_t kRecordWordsAt = 0;
inline constexpr uint32_t kRecordFunctionAt = 4;
inline constexpr uint32_t kFaceNameBytes = 32;
inline constexpr uint16_t kBrushDibPattern = 5;  // BS_DIBPATTERN

// The placeable header before a WMF file's records.
inline constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
inline constexpr uint32_t kPlaceableHeaderBytes = 22;

}  // namespace quelix::wmf
