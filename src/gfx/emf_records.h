// Enhanced metafile record types and the header layout, from [MS-EMF]
// sections 2.1.1 (RecordType) and 2.2.9 (Header object). Shared by the
// recorder and the player; nothing outside gfx needs it.
#pragma once

#include <cstdint>

namespace quelix::emf {

enum RecordType : uint32_t {
    kHeader = 1,
    kPolyBezier = 2,
    kPolygon = 3,
    kPolyline = 4,
    kPolyBezierTo = 5,
    kPolylineTo = 6,
    kPolyPolyline = 7,
    kPolyPolygon = 8,
    kSetWindowExtEx = 9,
    kSetWindowOrgEx = 10,
    kSetViewportExtEx = 11,
    kSetViewportOrgEx = 12,
    kEof = 14,
    kSetPixelV = 15,
    kSetMapMode = 17,
    kSetBkMode = 18,
    kSetPolyFillMode = 19,
    kSetROP2 = 20,
    kSetStretchBltMode = 21,
    kSetTextAlign = 22,
    kSetTextColor = 24,
    kSetBkColor = 25,
    kOffsetClipRgn = 26,
    kMoveToEx = 27,
    kExcludeClipRect = 29,
    kIntersectClipRect = 30,
    kScaleViewportExtEx = 31,
    kScaleWindowExtEx = 32,
    kSaveDC = 33,
    kRestoreDC = 34,
    kSetWorldTransform = 35,
    kModifyWorldTransform = 36,
    kSelectObject = 37,
    kCreatePen = 38,
    kCreateBrushIndirect = 39,
    kDeleteObject = 40,
    kAngleArc = 41,
    kEllipse = 42,
    kRectangle = 43,
    kRoundRect = 44,
    kArc = 45,
    kChord = 46,
    kPie = 47,
    kLineTo = 54,
    kArcTo = 55,
    kSetArcDirection = 57,
    kBeginPath = 59,
    kEndPath = 60,
    kCloseFigure = 61,
    kFillPath = 62,
    kStrokeAndFillPath = 63,
    kStrokePath = 64,
    kFlattenPath = 65,
    kWidenPath = 66,
    kSelectClipPath = 67,
    kAbortPath = 68,
    kComment = 70,
    kFillRgn = 71,
    kPaintRgn = 74,
    kExtSelectClipRgn = 75,
    kBitBlt = 76,
    kStretchBlt = 77,
    kMaskBlt = 78,
    kPlgBlt = 79,
    kSetDIBitsToDevice = 80,
    kStretchDIBits = 81,
    kExtCreateFontIndirectW = 82,
    kExtTextOutA = 83,
    kExtTextOutW = 84,
    kPolyBezier16 = 85,
    kPolygon16 = 86,
    kPolyline16 = 87,
    kPolyBezierTo16 = 88,
    kPolylineTo16 = 89,
    kPolyPolyline16 = 90,
    kPolyPolygon16 = 91,
    kCreateMonoBrush = 93,
    kCreateDIBPatternBrushPt = 94,
    kExtCreatePen = 95,
    kSmallTextOut = 108,
    kAlphaBlend = 114,
    kTransparentBlt = 116,
    kGradientFill = 118,
};

// Every record opens with its type and size ([MS-EMF] 2.3); its own fields
// follow from kFirstField on.
inline constexpr uint32_t kRecordType = 0;
inline constexpr uint32_t kRecordSize = 4;
inline constexpr uint32_t kRecordFrameSize = 8;
inline constexpr uint32_t kFirstField = 8;
// The records that make, select or delete an object name its index first.
inline constexpr uint32_t kObjectIndex = kFirstField;

// EMR_COMMENT ([MS-EMF] 2.3.3): the data's size, then the data, which
// starts with an identifier: EMF+ records, or one of ours.
inline constexpr uint32_t kCommentSize = 8, kCommentData = 12;
inline constexpr uint32_t kEmfPlusIdentifier = 0x2B464D45;  // "EMF+"
// Ours: the words of a label drawn as a picture just after it, for search:
// the box it covers (logical units), 1 when it runs down the page, then
// the text's bytes.
inline constexpr uint32_t kLabelTextIdentifier = 0x5458544C;  // "LTXT"
inline constexpr uint32_t kLabelTextBox = kCommentData + 4, kLabelTextVertical = kCommentData + 20;
inline constexpr uint32_t kLabelTextChars = kCommentData + 24;

inline constexpr uint32_t kSignature = 0x464D4520;  // " EMF"
inline constexpr uint32_t kVersion = 0x00010000;

// Offsets inside the header record.
inline constexpr uint32_t kHeaderBounds = 8;
inline constexpr uint32_t kHeaderFrame = 24;
inline constexpr uint32_t kHeaderSignature = 40;
inline constexpr uint32_t kHeaderBytes = 48;
inline constexpr uint32_t kHeaderRecords = 52;
inline constexpr uint32_t kHeaderHandles = 56;
inline constexpr uint32_t kHeaderDescriptionChars = 60;
inline constexpr uint32_t kHeaderDescriptionOffset = 64;
inline constexpr uint32_t kHeaderDevice = 72;
inline constexpr uint32_t kHeaderMillimetres = 80;
inline constexpr uint32_t kHeaderMinSize = 88;    // without the extensions
inline constexpr uint32_t kHeaderSize = 108;      // with extensions 1 and 2 (micrometres)

// The bitmap of a record is given by four fields from a record-specific
// offset on: where its header lies, its length, where its rows lie and their
// length (offBmiSrc, cbBmiSrc, offBitsSrc, cbBitsSrc).
inline constexpr uint32_t kBitmapInfoOffset = 0;
inline constexpr uint32_t kBitmapInfoSize = 4;
inline constexpr uint32_t kBitmapBitsOffset = 8;
inline constexpr uint32_t kBitmapBitsSize = 12;

// Fixed parts of the bitmap records.
inline constexpr uint32_t kStretchDIBitsSize = 80;
inline constexpr uint32_t kBitBltSize = 100;

inline constexpr uint32_t kEofSize = 20;
inline constexpr uint32_t kBrushSolid = 0;    // BS_SOLID
inline constexpr uint32_t kBrushNull = 1;     // BS_NULL
inline constexpr uint32_t kBrushHatched = 2;  // BS_HATCHED
inline constexpr uint32_t kDibRgbColours = 0;
inline constexpr uint32_t kRegionCopy = 5;  // RGN_COPY

// EMR_EXTCREATEFONTINDIRECTW: the object index, then a LogFont.
inline constexpr uint32_t kLogFontSize = 92;
inline constexpr uint32_t kLogFontFaceChars = 32;
inline constexpr uint32_t kExtCreateFontSize = 12 + kLogFontSize;
// EMR_EXTTEXTOUTW up to the end of its EmrText object.
inline constexpr uint32_t kExtTextOutSize = 76;
// EMR_CREATEDIBPATTERNBRUSHPT before its bitmap.
inline constexpr uint32_t kCreateDIBPatternBrushSize = 32;

}  // namespace quelix::emf
