// Enhanced metafile record types and the header layout, from [MS-EMF]
// sections 2.1.1 (RecordType) and 2.2.9 (Header object). Shared by the
// recorder and the player; nothing outside gfx needs it.
#pragma once

#include <cstdint>

namespace quelix::emf {

enum RecordType : uint32_t {
    kHeader = 1,
    kSetPixelV = 15,
    kEof = 14,
    kSetWindowExtEx = 9,
    kSetWindowOrgEx = 10,
    kSetViewportExtEx = 11,
    kSetViewportOrgEx = 12,
    kSetMapMode = 17,
    kSetBkMode = 18,
    kSetStretchBltMode = 21,
    kSetTextAlign = 22,
    kSetTextColor = 24,
    kMoveToEx = 27,
    kSelectObject = 37,
    kCreatePen = 38,
    kCreateBrushIndirect = 39,
    kDeleteObject = 40,
    kEllipse = 42,
    kArc = 45,
    kLineTo = 54,
    kBitBlt = 76,
    kStretchDIBits = 81,
};

inline constexpr uint32_t kSignature = 0x464D4520;  // " EMF"
inline constexpr uint32_t kVersion = 0x00010000;

// Offsets inside the header record.
inline constexpr uint32_t kHeaderBounds = 8;
inline constexpr uint32_t kHeaderFrame = 24;
inline constexpr uint32_t kHeaderSignature = 40;
inline constexpr uint32_t kHeaderBytes = 48;
inline constexpr uint32_t kHeaderRecords = 52;
inline constexpr uint32_t kHeaderHandles = 56;
inline constexpr uint32_t kHeaderDevice = 72;
inline constexpr uint32_t kHeaderMillimetres = 80;
inline constexpr uint32_t kHeaderMinSize = 88;    // without the extensions
inline constexpr uint32_t kHeaderSize = 108;      // with extensions 1 and 2 (micrometres)

// Fixed parts of the bitmap records.
inline constexpr uint32_t kStretchDIBitsSize = 80;
inline constexpr uint32_t kBitBltSize = 100;

inline constexpr uint32_t kEofSize = 20;
inline constexpr uint32_t kBrushSolid = 0;  // BS_SOLID
inline constexpr uint32_t kDibRgbColours = 0;

}  // namespace quelix::emf
