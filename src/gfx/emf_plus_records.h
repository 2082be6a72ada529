// EMF+ record types, flags and enumerations ([MS-EMFPLUS] 2.1), for the
// EMF+ records that ride in EMF comments. Nothing outside gfx needs it.
#pragma once

#include <cstdint>

namespace quelix::emf::plus {

enum RecordType : uint16_t {
    kHeader = 0x4001,
    kEndOfFile = 0x4002,
    kGetDC = 0x4004,
    kObject = 0x4008,
    kClear = 0x4009,
    kFillRects = 0x400A,
    kDrawRects = 0x400B,
    kFillPolygon = 0x400C,
    kDrawLines = 0x400D,
    kFillEllipse = 0x400E,
    kDrawEllipse = 0x400F,
    kFillPie = 0x4010,
    kDrawPie = 0x4011,
    kDrawArc = 0x4012,
    kFillRegion = 0x4013,
    kFillPath = 0x4014,
    kDrawPath = 0x4015,
    kFillClosedCurve = 0x4016,
    kDrawClosedCurve = 0x4017,
    kDrawCurve = 0x4018,
    kDrawBeziers = 0x4019,
    kDrawImage = 0x401A,
    kDrawImagePoints = 0x401B,
    kDrawString = 0x401C,
    kSave = 0x4025,
    kRestore = 0x4026,
    kBeginContainer = 0x4027,
    kBeginContainerNoParams = 0x4028,
    kEndContainer = 0x4029,
    kSetWorldTransform = 0x402A,
    kResetWorldTransform = 0x402B,
    kMultiplyWorldTransform = 0x402C,
    kTranslateWorldTransform = 0x402D,
    kScaleWorldTransform = 0x402E,
    kRotateWorldTransform = 0x402F,
    kSetPageTransform = 0x4030,
    kResetClip = 0x4031,
    kSetClipRect = 0x4032,
    kSetClipPath = 0x4033,
    kSetClipRegion = 0x4034,
    kOffsetClip = 0x4035,
    kDrawDriverString = 0x4036,
};
inline constexpr uint16_t kFirstType = 0x4001, kLastType = 0x403A;

// Every record: type, flags, size (header included), data size, data.
inline constexpr uint32_t kRecordType = 0, kRecordFlags = 2, kRecordSize = 4, kRecordDataSize = 8;
inline constexpr uint32_t kRecordHeaderSize = 12;

// Record flags.
inline constexpr uint16_t kFlagDual = 0x0001;            // header: GDI records beside
inline constexpr uint16_t kFlagColour = 0x8000;          // S: the brush field is a colour
inline constexpr uint16_t kFlagCompressed = 0x4000;      // C: 16-bit integer coordinates
inline constexpr uint16_t kFlagClosedOrWinding = 0x2000; // L (lines) or W (curves)
inline constexpr uint16_t kFlagAppend = 0x2000;          // A: transform applied after the world one
inline constexpr uint16_t kFlagRelative = 0x0800;        // R/P: points relative to the one before
inline constexpr uint16_t kFlagContinued = 0x8000;       // object: more of it follows
inline constexpr uint16_t kObjectIdMask = 0x00FF;

// Objects are kept in a table of this many slots.
inline constexpr uint32_t kObjectSlots = 64;

enum class ObjectType : uint8_t { brush = 1, pen = 2, path = 3, region = 4, image = 5, font = 6, string_format = 7 };

enum class Unit : uint32_t { world = 0, display = 1, pixel = 2, point = 3, inch = 4, document = 5, millimetre = 6 };

// How a new clip combines with the one in effect (CombineMode).
enum class CombineMode : uint32_t { replace = 0, intersect = 1, unite = 2, exclusive_or = 3, exclude = 4,
                                    complement = 5 };

// Path point types: the low bits say what the point is, the high bit that
// it closes its figure.
inline constexpr uint8_t kPointTypeMask = 0x07, kPointStart = 0, kPointLine = 1, kPointBezier = 3;
inline constexpr uint8_t kPointClose = 0x80;

// Path object flags.
inline constexpr uint32_t kPathCompressed = 0x4000, kPathTypesRle = 0x1000, kPathRelative = 0x0800;

}  // namespace quelix::emf::plus
