// Our reader of Windows metafiles: the records after a placeable header are
// checked whole, then replayed onto a DrawContext (an EmfRecorder, since
// the display metafile is always an enhanced metafile). Outside input: a
// malformed file is refused before anything is drawn; unknown records are
// skipped by their size.
#pragma once

#include "gfx/draw_context.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quelix {

inline constexpr uint32_t kMaxWmfRecords = 16u << 20;
// Object indexes are 16-bit: no file can use more slots than this.
inline constexpr std::size_t kMaxWmfObjects = 0x10000;

enum class WmfStatus { ok, malformed };

// Whether the data begin with a metafile header (META_HEADER, [MS-WMF]
// 2.3.2.2): type 1 or 2, 9 words.
bool starts_with_wmf_header(std::span<const uint8_t> data);

// The metafile header (META_HEADER) and the framing of every record, and
// the fields of the records we draw.
WmfStatus check_wmf(std::span<const uint8_t> records);

// The picture's box in a metafile without a placeable header: its first
// window extent, from the window origin set before it (0, 0 when none), with
// left above right and top above bottom; nothing when no extent is set.
std::optional<Rect> wmf_window(std::span<const uint8_t> records);

// Replays the records onto `dc` in the metafile's own logical units; the
// window starts as `window` (origin and extent), which the records may
// change. Refuses a malformed file without drawing.
WmfStatus play_wmf(std::span<const uint8_t> records, DrawContext& dc, const Rect& window);

// The picture as an enhanced metafile whose frame is `box` (the placeable
// header's bounding box, in the metafile's logical units) drawn at one
// reference pixel per unit; nothing when the records are malformed or the
// box has no area.
std::optional<std::vector<uint8_t>> wmf_to_emf(std::span<const uint8_t> records, const Rect& box);

}  // namespace quelix
