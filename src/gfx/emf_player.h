// Replays an enhanced metafile onto a DrawContext, scaling its frame onto a
// target rectangle. Outside input: the whole file is checked before anything
// is drawn, and a malformed one is refused.
#pragma once

#include "gfx/draw_context.h"
#include "gfx/draw_types.h"

#include <cstdint>
#include <optional>
#include <span>

namespace quelix {

// Limits checked before anything is drawn or allocated.
inline constexpr uint32_t kMaxEmfBytes = 256u << 20;
inline constexpr uint32_t kMaxEmfRecords = 16u << 20;

// The header fields other parts read ([MS-EMF] 2.2.9).
struct EmfHeader {
    Rect bounds;       // inclusive, device pixels
    Rect frame;        // inclusive, 0.01 mm
    Size device_px;    // reference device
    Size device_mm;
    uint32_t bytes = 0;
    uint32_t records = 0;
    uint16_t handles = 0;
};

// The header when the bytes start like an EMF we can read, else nothing.
std::optional<EmfHeader> read_emf_header(std::span<const uint8_t> bytes);

enum class EmfStatus { ok, malformed };

// Checks every record (sizes, offsets, object indexes, limits, the closing
// EOF) without drawing.
EmfStatus check_emf(std::span<const uint8_t> bytes);

// Whether the drawing is all in EMF+ records of kinds that are not drawn:
// EMF+ records among the comments, none of them a kind drawn, and no GDI
// record drawn either.
bool emf_plus_undrawn(std::span<const uint8_t> bytes);

// Draws the metafile with its frame mapped onto `target` (logical units of
// `dc`), anisotropically. Unknown records are skipped; a malformed file is
// refused before anything is drawn.
EmfStatus play_emf(std::span<const uint8_t> bytes, DrawContext& dc, const Rect& target);

}  // namespace quelix
